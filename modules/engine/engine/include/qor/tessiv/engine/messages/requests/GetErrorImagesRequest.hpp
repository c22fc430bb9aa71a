#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageErrors.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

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

  // clang-format off
  QOR_PLAIN_DATA(private, GetErrorImagesRequest,
    (in, ImageErrors, errorCode)
    (in, bool,        hasErrorCode))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
