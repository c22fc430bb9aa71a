#pragma once

#include <map>
#include <string>
#include <vector>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The file URIs of registered photos with their custom ids.
class RegisteredImagesReply : public Reply {
 public:
  // file URI -> custom id
  using CustomIds = std::map<std::string, unsigned long long>;

  RegisteredImagesReply(std::vector<std::string>&& registeredImageFileUris, CustomIds&& customIds);
  ~RegisteredImagesReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<std::string>, registeredImageFileUris)
  QOR_MESSAGE_FIELD(CustomIds, customIds)
};

}  // namespace qor::tessiv::engine::messages
