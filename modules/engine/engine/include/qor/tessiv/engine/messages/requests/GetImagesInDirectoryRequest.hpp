#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The registered photos in a folder (given by its file URI), with isRecursive
// also those in its sub-folders.
class GetImagesInDirectoryRequest : public Request {
 public:
  ~GetImagesInDirectoryRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetImagesInDirectoryRequest,
    (in, std::string, directory)
    (in, bool,        isRecursive))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
