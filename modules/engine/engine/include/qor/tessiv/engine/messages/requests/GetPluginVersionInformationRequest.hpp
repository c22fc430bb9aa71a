#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The major and minor version of every plug-in.
class GetPluginVersionInformationRequest : public Request {
 public:
  ~GetPluginVersionInformationRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
