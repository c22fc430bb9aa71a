#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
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

  // clang-format off
  QOR_PLAIN_DATA(public, GetAnnotationsWithConfidencesRequest,
    (optional_list, std::vector<std::string>, taggerTypes, setTaggerTypes, hasTaggerTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
