#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/ImageListMessage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The annotations of registered photos with tagger and confidence,
// optionally only those of some taggers.
class GetAnnotationsWithConfidencesRequest : public Request, public ImageListMessage {
 public:
  explicit GetAnnotationsWithConfidencesRequest(
      std::vector<RegisteredImage> const& registeredImages);
  ~GetAnnotationsWithConfidencesRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_OPTIONAL_LIST(std::vector<std::string>, taggerTypes, setTaggerTypes, hasTaggerTypes)
};

}  // namespace qor::tessiv::engine::messages
