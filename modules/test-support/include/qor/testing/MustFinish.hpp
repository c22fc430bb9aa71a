#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace qor::testing {

// A call that never returns (a deadlock, a starved lock) would hang the whole
// run. Waits up to `limit` for `done` and returns its value (or throws its
// exception); past the limit it writes "<what> did not return within <n>
// seconds" to standard error and ends the process at once with status 1.
template <class T>
T mustFinish(std::future<T>& done, char const* what,
             std::chrono::seconds limit = std::chrono::seconds(20)) {
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not return within %lld seconds\n", what,
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  return done.get();
}

}  // namespace qor::testing
