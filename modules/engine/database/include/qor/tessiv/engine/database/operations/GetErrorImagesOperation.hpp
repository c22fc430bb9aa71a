#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageErrors.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Lists the error photos: all of them, or those of one error code.
class GetErrorImagesOperation : public DatabaseOperation {
 public:
  GetErrorImagesOperation() : GetErrorImagesOperation(IMAGE_ERROR_NONE, /*hasErrorCode=*/false) {}
  explicit GetErrorImagesOperation(ImageErrors const& errorCode)
      : GetErrorImagesOperation(errorCode, /*hasErrorCode=*/true) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, GetErrorImagesOperation,
    (in, ImageErrors, errorCode)
    (in, bool,        hasErrorCode))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
