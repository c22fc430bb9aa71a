#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Id, file URI and optionally custom id and thumbnail of photos named by
// image id or by file URI.
class GetImageDataOperation : public DatabaseOperation {
 public:
  GetImageDataOperation(std::vector<unsigned long long> const& imageIds, bool withThumbnails,
                        bool withCustomIds)
      : GetImageDataOperation(imageIds, {}, withThumbnails, withCustomIds) {}
  GetImageDataOperation(std::vector<std::string> const& fileUris, bool withThumbnails,
                        bool withCustomIds)
      : GetImageDataOperation({}, fileUris, withThumbnails, withCustomIds) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, GetImageDataOperation,
    (in, std::vector<unsigned long long>, imageIds)
    (in, std::vector<std::string>,        fileUris)
    (in, bool,                            withThumbnails)
    (in, bool,                            withCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
