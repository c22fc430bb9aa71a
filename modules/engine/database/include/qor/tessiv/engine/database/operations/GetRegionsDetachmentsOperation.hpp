#pragma once

#include <string>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The regions of a photo that the user removed, for a segmenter.
class GetRegionsDetachmentsOperation : public DatabaseOperation {
 public:
  GetRegionsDetachmentsOperation(RegisteredImage const& registeredImage,
                                 std::string const& segmenterType)
      : registeredImage_(registeredImage), segmenterType_(segmenterType) {}

  DEFINE_VISITABLE()

  RegisteredImage const& registeredImage() const { return registeredImage_; }
  std::string const& segmenterType() const { return segmenterType_; }

 private:
  RegisteredImage registeredImage_;
  std::string segmenterType_;
};

}  // namespace qor::tessiv::engine::database::operations
