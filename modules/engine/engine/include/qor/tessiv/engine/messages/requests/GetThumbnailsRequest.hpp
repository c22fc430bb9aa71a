#pragma once

#include <deque>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The stored thumbnails of registered photos.
class GetThumbnailsRequest : public Request {
 public:
  explicit GetThumbnailsRequest(std::deque<RegisteredImage> const& registeredImages);
  ~GetThumbnailsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::deque<RegisteredImage>, registeredImages)
};

}  // namespace qor::tessiv::engine::messages
