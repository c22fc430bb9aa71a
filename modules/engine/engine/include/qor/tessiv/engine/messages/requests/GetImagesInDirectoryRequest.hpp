#pragma once

#include <string>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The registered photos in a folder (given by its file URI), with isRecursive
// also those in its sub-folders.
class GetImagesInDirectoryRequest : public Request {
 public:
  GetImagesInDirectoryRequest(std::string const& directory, bool isRecursive);
  ~GetImagesInDirectoryRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::string, directory)
  QOR_MESSAGE_FIELD(bool, isRecursive)
};

}  // namespace qor::tessiv::engine::messages
