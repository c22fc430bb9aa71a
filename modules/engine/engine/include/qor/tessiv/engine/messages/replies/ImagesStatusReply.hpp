#pragma once

#include <map>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/Status.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The outcome per photo, keyed by file URI or by custom id.
class ImagesStatusReply : public Reply {
 public:
  using StatusByFileUri = std::map<std::string, Status>;
  using StatusByCustomId = std::map<unsigned long long, Status>;

  ~ImagesStatusReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ImagesStatusReply,
    (in, StatusByFileUri,  imagesStatus)
    (in, StatusByCustomId, imagesStatusCustomId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
