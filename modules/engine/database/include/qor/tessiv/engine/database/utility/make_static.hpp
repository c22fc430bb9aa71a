#pragma once

namespace qor::tessiv::utility {

// Returns the one process-wide instance of T, default-constructed on the first
// call. Construction is thread-safe and happens once (a function-local static);
// concurrent first callers wait for it. If the constructor throws, the next
// call tries again. The instance lives until the process ends.
template <typename T>
T& make_static() {
  static T instance;
  return instance;
}

}  // namespace qor::tessiv::utility
