#pragma once

#include <map>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The ids of photos given by file URI.
class IdsByFileUrisReply : public Reply {
 public:
  // file URI -> id
  using Ids = std::map<std::string, unsigned long long>;

  ~IdsByFileUrisReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, IdsByFileUrisReply,
    (in, Ids, ids))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
