#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The ids of photos given by file URI: answered with custom ids when
// useCustomIds is true, with database ids otherwise.
class GetIdsByFileUrisRequest : public Request {
 public:
  GetIdsByFileUrisRequest(std::vector<std::string> const& fileUris, bool useCustomIds);
  ~GetIdsByFileUrisRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<std::string>, fileUris)
  QOR_MESSAGE_FIELD(bool, useCustomIds)
};

}  // namespace qor::tessiv::engine::messages
