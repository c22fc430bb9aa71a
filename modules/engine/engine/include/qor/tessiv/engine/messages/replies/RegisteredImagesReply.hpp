#pragma once

#include <map>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The file URIs of registered photos with their custom ids.
class RegisteredImagesReply : public Reply {
 public:
  // file URI -> custom id
  using CustomIds = std::map<std::string, unsigned long long>;

  ~RegisteredImagesReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RegisteredImagesReply,
    (in, std::vector<std::string>, registeredImageFileUris)
    (in, CustomIds,                customIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
