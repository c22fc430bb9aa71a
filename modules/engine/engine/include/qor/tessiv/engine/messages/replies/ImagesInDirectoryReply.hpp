#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The file URIs of the registered photos in a folder.
class ImagesInDirectoryReply : public Reply {
 public:
  explicit ImagesInDirectoryReply(std::vector<std::string> const& registeredImageFileUris);
  ~ImagesInDirectoryReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<std::string>, registeredImageFileUris)
};

}  // namespace qor::tessiv::engine::messages
