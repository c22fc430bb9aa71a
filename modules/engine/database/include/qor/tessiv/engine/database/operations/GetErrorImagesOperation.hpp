#pragma once

#include "qor/tessiv/engine/ImageErrors.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Lists the error photos: all of them, or those of one error code.
class GetErrorImagesOperation : public DatabaseOperation {
 public:
  GetErrorImagesOperation() = default;
  explicit GetErrorImagesOperation(ImageErrors const& errorCode)
      : errorCode_(errorCode), hasErrorCode_(true) {}

  DEFINE_VISITABLE()

  ImageErrors errorCode() const { return errorCode_; }
  bool hasErrorCode() const { return hasErrorCode_; }

 private:
  ImageErrors errorCode_ = IMAGE_ERROR_NONE;
  bool hasErrorCode_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
