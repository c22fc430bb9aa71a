/*
 * Request message holding the registered photos, the annotation texts to confirm on them and a
 * segmenter type, with no logic beyond these fields.
 */
#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Confirms annotations of photos.
class ConfirmAnnotationsRequest : public Request {
 public:
  ~ConfirmAnnotationsRequest() override;
  // Lets a visitor dispatch on this request's concrete type.
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ConfirmAnnotationsRequest,
    (in, std::vector<RegisteredImage>, registeredImages)
    (in, std::vector<std::string>,     annotations)
    (in, std::string,                  segmenterType))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
