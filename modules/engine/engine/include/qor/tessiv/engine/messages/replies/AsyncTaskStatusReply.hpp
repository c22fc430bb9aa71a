#pragma once

#include <utility>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/AsyncTaskStatus.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The state of an asynchronous task and its progress (work done, total work).
class AsyncTaskStatusReply : public Reply {
 public:
  // (work done, total work)
  using Progress = std::pair<float, float>;

  ~AsyncTaskStatusReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AsyncTaskStatusReply,
    (in, AsyncTaskStatus, status)
    (in, Progress,        progress))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
