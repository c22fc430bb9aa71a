#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Recomputes the compact binary codes of the photos that need it; may run as
// an asynchronous task, which gets a copy of the request.
class RepairBitcodesRequest : public Request {
 public:
  explicit RepairBitcodesRequest(bool const& asynchronous);
  RepairBitcodesRequest(RepairBitcodesRequest const&);
  ~RepairBitcodesRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(bool, asynchronous)
};

}  // namespace qor::tessiv::engine::messages
