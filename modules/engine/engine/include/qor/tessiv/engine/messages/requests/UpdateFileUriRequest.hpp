#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Changes the stored file URI of one photo.
class UpdateFileUriRequest : public Request {
 public:
  ~UpdateFileUriRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateFileUriRequest,
    (in, RegisteredImage, registeredImage)
    (in, std::string,     targetFileUri))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
