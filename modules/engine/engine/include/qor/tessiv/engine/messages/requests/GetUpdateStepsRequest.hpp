#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The user update steps recorded in the database.
class GetUpdateStepsRequest : public Request {
 public:
  ~GetUpdateStepsRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
