#pragma once

// The callbacks of the built-in plug-ins are process-wide: the embedding
// program may replace one while request threads run the operations that call
// it. Every read and write of a callback therefore goes through one lock; the
// callback itself runs outside it, so calls still run concurrently and a
// callback may itself set callbacks.

#include <functional>
#include <mutex>
#include <utility>

namespace qor::tessiv::utility::detail {

inline std::mutex& callbackMutex() {
  static std::mutex mutex;
  return mutex;
}

/// A copy of the callback, taken under the lock.
template <class Function>
Function loadCallback(const Function& callback) {
  std::lock_guard<std::mutex> lock(callbackMutex());
  return callback;
}

/// Replaces the callback under the lock; the old one is destroyed after the
/// lock is released.
template <class Function>
void storeCallback(Function& slot, Function callback) {
  {
    std::lock_guard<std::mutex> lock(callbackMutex());
    std::swap(slot, callback);
  }
}

}  // namespace qor::tessiv::utility::detail
