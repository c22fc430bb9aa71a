#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::messages {

// A status code and a text: the answer of failures and of successes that
// carry no data (code 0).
class StatusReply : public Reply {
 public:
  ~StatusReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, StatusReply,
    (in, error_handling::StatusCodes, statusCode)
    (in, std::string,                 description))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
