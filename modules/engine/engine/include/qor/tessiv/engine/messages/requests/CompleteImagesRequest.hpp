#pragma once

#include <deque>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/ImageAliasOptions.hpp"

namespace qor::tessiv::engine::messages {

// Finishes the analysis of partially registered photos.
class CompleteImagesRequest : public Request, public detail::ImageAliasOptions {
 public:
  ~CompleteImagesRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, CompleteImagesRequest,
    (in, std::deque<RegisteredImage>, partiallyRegisteredImages))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
