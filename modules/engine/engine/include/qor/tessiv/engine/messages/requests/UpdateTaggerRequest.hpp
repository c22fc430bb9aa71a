#pragma once

#include <string>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Brings the stored data of a tagger up to date, optionally after a change of
// its name (the old name; empty when unchanged).
class UpdateTaggerRequest : public Request {
 public:
  explicit UpdateTaggerRequest(std::string const& taggerType);
  ~UpdateTaggerRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::string, taggerType)
  QOR_MESSAGE_FIELD(std::string, oldName)

  void setOldName(std::string const& oldName) { oldName_ = oldName; }
};

}  // namespace qor::tessiv::engine::messages
