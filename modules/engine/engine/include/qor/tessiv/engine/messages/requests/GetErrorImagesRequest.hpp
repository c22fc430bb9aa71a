#pragma once

#include "qor/tessiv/engine/ImageErrors.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The photos that failed to load: all of them, or those with one error code.
class GetErrorImagesRequest : public Request {
 public:
  // Every error code.
  GetErrorImagesRequest();
  // Only this error code.
  explicit GetErrorImagesRequest(ImageErrors const& errorCode);
  ~GetErrorImagesRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(ImageErrors, errorCode, IMAGE_ERROR_NONE)
  QOR_MESSAGE_FIELD(bool, hasErrorCode, false)
};

}  // namespace qor::tessiv::engine::messages
