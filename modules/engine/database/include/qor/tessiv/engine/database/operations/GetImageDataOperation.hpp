#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Id, file URI and optionally custom id and thumbnail of photos named by
// image id or by file URI.
class GetImageDataOperation : public DatabaseOperation {
 public:
  GetImageDataOperation(std::vector<unsigned long long> const& imageIds, bool withThumbnails,
                        bool withCustomIds)
      : imageIds_(imageIds), withThumbnails_(withThumbnails), withCustomIds_(withCustomIds) {}
  GetImageDataOperation(std::vector<std::string> const& fileUris, bool withThumbnails,
                        bool withCustomIds)
      : fileUris_(fileUris), withThumbnails_(withThumbnails), withCustomIds_(withCustomIds) {}

  DEFINE_VISITABLE()

  std::vector<unsigned long long> const& imageIds() const { return imageIds_; }
  std::vector<std::string> const& fileUris() const { return fileUris_; }
  bool withThumbnails() const { return withThumbnails_; }
  bool withCustomIds() const { return withCustomIds_; }

 private:
  std::vector<unsigned long long> imageIds_;
  std::vector<std::string> fileUris_;
  bool withThumbnails_ = false;
  bool withCustomIds_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
