#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Optimises the database file.
class OptimizeDatabaseRequest : public Request {
 public:
  ~OptimizeDatabaseRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
