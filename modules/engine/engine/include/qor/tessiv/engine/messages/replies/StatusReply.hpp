#pragma once

#include <string>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::messages {

// A status code and a text: the answer of failures and of successes that
// carry no data (code 0).
class StatusReply : public Reply {
 public:
  StatusReply(error_handling::StatusCodes const& statusCode, std::string const& description);
  ~StatusReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(error_handling::StatusCodes, statusCode)
  QOR_MESSAGE_FIELD(std::string, description)
};

}  // namespace qor::tessiv::engine::messages
