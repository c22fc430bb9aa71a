#pragma once

#include <map>
#include <string>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The ids of photos given by file URI.
class IdsByFileUrisReply : public Reply {
 public:
  // file URI -> id
  using Ids = std::map<std::string, unsigned long long>;

  explicit IdsByFileUrisReply(Ids const& ids);
  ~IdsByFileUrisReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(Ids, ids)
};

}  // namespace qor::tessiv::engine::messages
