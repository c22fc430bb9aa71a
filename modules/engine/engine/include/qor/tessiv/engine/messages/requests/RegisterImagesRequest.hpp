#pragma once

#include <deque>

#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/ImageAliasOptions.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Registers new photos and, unless told otherwise, analyses them. Nothing is
// checked here: an empty list and repeated photos are accepted.
class RegisterImagesRequest : public Request, public detail::ImageAliasOptions {
 public:
  explicit RegisterImagesRequest(std::deque<UnregisteredImage> const& unregisteredImages);
  ~RegisterImagesRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::deque<UnregisteredImage>, unregisteredImages)
  QOR_MESSAGE_VALUE(bool, analyze, true)
  QOR_MESSAGE_VALUE(bool, autocomplete, false)

  void setAnalyze(bool analyze) noexcept { analyze_ = analyze; }
  void setAutocomplete(bool autocomplete) noexcept { autocomplete_ = autocomplete; }
};

}  // namespace qor::tessiv::engine::messages
