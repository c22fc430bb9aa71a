#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Deletes annotations altogether.
class RemoveAnnotationsRequest : public Request {
 public:
  explicit RemoveAnnotationsRequest(std::vector<std::string> const& annotations);
  ~RemoveAnnotationsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<std::string>, annotations)
};

}  // namespace qor::tessiv::engine::messages
