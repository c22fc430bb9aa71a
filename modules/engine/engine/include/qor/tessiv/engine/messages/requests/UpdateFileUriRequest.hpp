#pragma once

#include <string>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Changes the stored file URI of one photo.
class UpdateFileUriRequest : public Request {
 public:
  UpdateFileUriRequest(RegisteredImage const& registeredImage, std::string const& targetFileUri);
  ~UpdateFileUriRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(RegisteredImage, registeredImage)
  QOR_MESSAGE_FIELD(std::string, targetFileUri)
};

}  // namespace qor::tessiv::engine::messages
