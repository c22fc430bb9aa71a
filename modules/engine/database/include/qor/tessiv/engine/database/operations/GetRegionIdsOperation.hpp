#pragma once

#include <string>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The region ids of one photo (or of every photo) for a segmenter.
class GetRegionIdsOperation : public DatabaseOperation {
 public:
  GetRegionIdsOperation(RegisteredImage const& image, std::string const& segmenterType)
      : fileUri_(image.fileUri()),
        customId_(image.customId()),
        hasFileUri_(image.hasFileUri()),
        hasCustomId_(image.hasCustomId()),
        segmenterType_(segmenterType) {}
  explicit GetRegionIdsOperation(std::string const& segmenterType)
      : segmenterType_(segmenterType) {}

  DEFINE_VISITABLE()

  std::string const& fileUri() const { return fileUri_; }
  unsigned long long customId() const { return customId_; }
  bool hasFileUri() const { return hasFileUri_; }
  bool hasCustomId() const { return hasCustomId_; }
  std::string const& segmenterType() const { return segmenterType_; }

 private:
  std::string fileUri_;
  unsigned long long customId_ = 0;
  bool hasFileUri_ = false;
  bool hasCustomId_ = false;
  std::string segmenterType_;
};

}  // namespace qor::tessiv::engine::database::operations
