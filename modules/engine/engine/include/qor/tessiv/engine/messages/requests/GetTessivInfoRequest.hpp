#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The number of registered photos and the number of photos per annotation.
class GetTessivInfoRequest : public Request {
 public:
  ~GetTessivInfoRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
