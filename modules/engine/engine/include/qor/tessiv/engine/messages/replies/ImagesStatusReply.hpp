#pragma once

#include <map>
#include <string>

#include "qor/tessiv/engine/Status.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The outcome per photo, keyed by file URI or by custom id.
class ImagesStatusReply : public Reply {
 public:
  using StatusByFileUri = std::map<std::string, Status>;
  using StatusByCustomId = std::map<unsigned long long, Status>;

  ImagesStatusReply(StatusByFileUri const& imagesStatus,
                    StatusByCustomId const& imagesStatusCustomId);
  ~ImagesStatusReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(StatusByFileUri, imagesStatus)
  QOR_MESSAGE_FIELD(StatusByCustomId, imagesStatusCustomId)
};

}  // namespace qor::tessiv::engine::messages
