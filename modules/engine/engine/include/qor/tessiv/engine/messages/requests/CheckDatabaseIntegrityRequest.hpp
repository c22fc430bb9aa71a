#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Checks the integrity of the database.
class CheckDatabaseIntegrityRequest : public Request {
 public:
  ~CheckDatabaseIntegrityRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
