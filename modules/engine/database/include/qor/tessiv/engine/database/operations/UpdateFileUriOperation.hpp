#pragma once

#include <string>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Changes the file URI of one photo.
class UpdateFileUriOperation : public DatabaseOperation {
 public:
  UpdateFileUriOperation(RegisteredImage const& registeredImage, std::string const& targetFileUri)
      : registeredImage_(registeredImage), targetFileUri_(targetFileUri) {}

  DEFINE_VISITABLE()

  RegisteredImage const& registeredImage() const { return registeredImage_; }
  std::string const& targetFileUri() const { return targetFileUri_; }

 private:
  RegisteredImage registeredImage_;
  std::string targetFileUri_;
};

}  // namespace qor::tessiv::engine::database::operations
