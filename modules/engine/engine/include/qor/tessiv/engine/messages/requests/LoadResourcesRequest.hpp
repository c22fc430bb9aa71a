#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Loads the resources of the plug-ins.
class LoadResourcesRequest : public Request {
 public:
  ~LoadResourcesRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
