#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The user update steps recorded in the database.
class UpdateStepsReply : public Reply {
 public:
  explicit UpdateStepsReply(std::vector<std::string> const& updateSteps);
  ~UpdateStepsReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<std::string>, updateSteps)
};

}  // namespace qor::tessiv::engine::messages
