#pragma once

#include <string>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// A request marked invalid, carrying the reason; answered with status 1 and
// the reason. Nothing builds it at present; it keeps its place in the table.
class InvalidRequest : public Request {
 public:
  explicit InvalidRequest(std::string description);
  ~InvalidRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_VALUE(std::string, description)
};

}  // namespace qor::tessiv::engine::messages
