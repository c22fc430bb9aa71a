#pragma once

#include <string>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Records one user update step in the database.
class AddUpdateStepRequest : public Request {
 public:
  explicit AddUpdateStepRequest(std::string const& updateStepIdentifier);
  ~AddUpdateStepRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::string, updateStepIdentifier)
};

}  // namespace qor::tessiv::engine::messages
