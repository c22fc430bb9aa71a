#pragma once

#include <deque>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The stored thumbnails of registered photos.
class GetThumbnailsRequest : public Request {
 public:
  ~GetThumbnailsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetThumbnailsRequest,
    (in, std::deque<RegisteredImage>, registeredImages))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
