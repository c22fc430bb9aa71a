#pragma once

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The outcome of the database integrity check.
class DatabaseIntegrityReply : public Reply {
 public:
  explicit DatabaseIntegrityReply(bool hasIntactIntegrity);
  ~DatabaseIntegrityReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(bool, hasIntactIntegrity)
};

}  // namespace qor::tessiv::engine::messages
