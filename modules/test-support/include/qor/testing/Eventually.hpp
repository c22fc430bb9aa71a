#pragma once

#include <chrono>
#include <thread>

namespace qor::testing {

// Calls `done` until it returns true or `limit` has passed, `pause` apart (a
// millisecond unless told; longer where each look costs the code under test,
// such as a request to a server that is busy with the work awaited); whether
// it held. `done` is called once more after the limit has passed, so a
// condition that comes true during the last pause still counts.
template <class Done>
bool eventually(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
  auto const deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace qor::testing
