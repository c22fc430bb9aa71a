#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Confirms annotations of photos.
class ConfirmAnnotationsRequest : public Request {
 public:
  ConfirmAnnotationsRequest(std::vector<RegisteredImage> const& registeredImages,
                            std::vector<std::string> const& annotations,
                            std::string const& segmenterType);
  ~ConfirmAnnotationsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<RegisteredImage>, registeredImages)
  QOR_MESSAGE_FIELD(std::vector<std::string>, annotations)
  QOR_MESSAGE_FIELD(std::string, segmenterType)
};

}  // namespace qor::tessiv::engine::messages
