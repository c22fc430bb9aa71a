#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Recomputes the compact binary codes of the photos that need it; may run as
// an asynchronous task, which gets a copy of the request.
class RepairBitcodesRequest : public Request {
 public:
  RepairBitcodesRequest(RepairBitcodesRequest const&);
  ~RepairBitcodesRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RepairBitcodesRequest,
    (in, bool, asynchronous))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
