/*
 * Request for the annotations of registered photos; it declares no fields itself, and its only
 * input is the photo list given to its constructor.
 */
#pragma once

#include <vector>

#include "qor/tessiv/engine/ImageListMessage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The annotations of registered photos.
class GetAnnotationsRequest : public Request, public ImageListMessage {
 public:
  explicit GetAnnotationsRequest(std::vector<RegisteredImage> const& registeredImages);
  ~GetAnnotationsRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
