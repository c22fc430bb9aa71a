#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Moves the stored file URIs of photos from one folder to another.
class UpdateFileUrisRequest : public Request {
 public:
  UpdateFileUrisRequest(std::string const& sourceDirectory, std::string const& targetDirectory,
                        bool isRecursive, std::vector<std::string> const& fileUris);
  ~UpdateFileUrisRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::string, sourceDirectory)
  QOR_MESSAGE_FIELD(std::string, targetDirectory)
  QOR_MESSAGE_FIELD(bool, isRecursive)
  QOR_MESSAGE_FIELD(std::vector<std::string>, fileUris)
};

}  // namespace qor::tessiv::engine::messages
