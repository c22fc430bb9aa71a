#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Moves the stored file URIs of photos from one folder to another.
class UpdateFileUrisRequest : public Request {
 public:
  ~UpdateFileUrisRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateFileUrisRequest,
    (in, std::string,              sourceDirectory)
    (in, std::string,              targetDirectory)
    (in, bool,                     isRecursive)
    (in, std::vector<std::string>, fileUris))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
