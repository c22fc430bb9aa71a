#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Records one user update step in the database.
class AddUpdateStepRequest : public Request {
 public:
  ~AddUpdateStepRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddUpdateStepRequest,
    (in, std::string, updateStepIdentifier))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
