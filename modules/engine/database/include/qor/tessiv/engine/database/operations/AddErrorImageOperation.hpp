#pragma once

#include <string>

#include "qor/tessiv/engine/ImageErrors.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Records a photo whose loading or analysis failed, with its error code.
class AddErrorImageOperation : public DatabaseOperation {
 public:
  AddErrorImageOperation(UnregisteredImage const& image, ImageErrors const& errorCode)
      : fileUri_(image.fileUri()),
        customId_(image.hasCustomId() ? image.customId() : 0),
        hasCustomId_(image.hasCustomId()),
        errorCode_(errorCode) {}

  DEFINE_VISITABLE()

  std::string const& fileUri() const { return fileUri_; }
  unsigned long long customId() const { return customId_; }
  bool hasCustomId() const { return hasCustomId_; }
  ImageErrors errorCode() const { return errorCode_; }

 private:
  std::string fileUri_;
  unsigned long long customId_ = 0;
  bool hasCustomId_ = false;
  ImageErrors errorCode_{};
};

}  // namespace qor::tessiv::engine::database::operations
