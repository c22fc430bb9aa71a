#pragma once

#include <deque>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/ImageAliasOptions.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Finishes the analysis of partially registered photos.
class CompleteImagesRequest : public Request, public detail::ImageAliasOptions {
 public:
  explicit CompleteImagesRequest(std::deque<RegisteredImage> const& partiallyRegisteredImages);
  ~CompleteImagesRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::deque<RegisteredImage>, partiallyRegisteredImages)
};

}  // namespace qor::tessiv::engine::messages
