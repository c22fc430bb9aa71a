#pragma once

#include <string>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Renames a user annotation.
class RenameCustomAnnotationRequest : public Request {
 public:
  RenameCustomAnnotationRequest(std::string const& annotation, std::string const& newName);
  ~RenameCustomAnnotationRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::string, annotation)
  QOR_MESSAGE_FIELD(std::string, newName)
};

}  // namespace qor::tessiv::engine::messages
