#pragma once

#include <deque>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/ImageAliasOptions.hpp"

namespace qor::tessiv::engine::messages {

// Registers new photos and, unless told otherwise, analyses them. Nothing is
// checked here: an empty list and repeated photos are accepted.
class RegisterImagesRequest : public Request, public detail::ImageAliasOptions {
 public:
  ~RegisterImagesRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RegisterImagesRequest,
    (in,       std::deque<UnregisteredImage>, unregisteredImages)
    (set_copy, bool,                          analyze,      setAnalyze, true)
    (set_copy, bool,                          autocomplete, setAutocomplete, false))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
