#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The file URIs of the registered photos in a folder.
class ImagesInDirectoryReply : public Reply {
 public:
  ~ImagesInDirectoryReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ImagesInDirectoryReply,
    (in, std::vector<std::string>, registeredImageFileUris))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
