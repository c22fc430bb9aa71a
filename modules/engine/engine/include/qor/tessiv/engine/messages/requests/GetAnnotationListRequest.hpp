#pragma once

#include <string>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The annotations known for one tagger.
class GetAnnotationListRequest : public Request {
 public:
  explicit GetAnnotationListRequest(std::string const& taggerType);
  ~GetAnnotationListRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::string, taggerType)
};

}  // namespace qor::tessiv::engine::messages
