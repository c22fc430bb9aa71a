#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The user update steps recorded in the database.
class UpdateStepsReply : public Reply {
 public:
  ~UpdateStepsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateStepsReply,
    (in, std::vector<std::string>, updateSteps))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
