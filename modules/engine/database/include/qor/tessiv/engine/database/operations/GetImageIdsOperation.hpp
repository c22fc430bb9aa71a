#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The image ids of photos named by file URI or by custom id. Exactly one of
// the two lists is filled, unless no photo was given.
// Both constructors throw TessivException 100 for a photo without identity; the
// list constructor also for a list that mixes file URIs and custom ids. The
// first photo decides the kind of the whole list, and a file URI wins over a
// custom id.
class GetImageIdsOperation : public DatabaseOperation {
 public:
  explicit GetImageIdsOperation(RegisteredImage const& image);
  explicit GetImageIdsOperation(std::vector<RegisteredImage> const& images);

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, GetImageIdsOperation,
    (in, std::vector<std::string>,        fileUris)
    (in, std::vector<unsigned long long>, customIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
