#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Renames a user annotation.
class RenameCustomAnnotationRequest : public Request {
 public:
  ~RenameCustomAnnotationRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RenameCustomAnnotationRequest,
    (in, std::string, annotation)
    (in, std::string, newName))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
