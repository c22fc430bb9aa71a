#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The outcome of the database integrity check.
class DatabaseIntegrityReply : public Reply {
 public:
  ~DatabaseIntegrityReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, DatabaseIntegrityReply,
    (in, bool, hasIntactIntegrity))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
