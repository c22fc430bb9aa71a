#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// A request marked invalid, carrying the reason; answered with status 1 and
// the reason. Nothing builds it at present; it keeps its place in the table.
class InvalidRequest : public Request {
 public:
  ~InvalidRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, InvalidRequest,
    (in_copy, std::string, description))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
