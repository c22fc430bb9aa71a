#include "qor/independent/Processors.hpp"

#include <sched.h>

#include <thread>

namespace qor::independent {

unsigned usableProcessors() noexcept {
  // A mask sized for far more CPUs than a fixed cpu_set_t holds, so that a
  // machine of more than 1024 CPUs is counted, not refused.
  constexpr int kCpus = 8192;
  cpu_set_t* const mask = CPU_ALLOC(kCpus);
  if (mask != nullptr) {
    std::size_t const size = CPU_ALLOC_SIZE(kCpus);
    CPU_ZERO_S(size, mask);
    int const count = ::sched_getaffinity(0, size, mask) == 0 ? CPU_COUNT_S(size, mask) : 0;
    CPU_FREE(mask);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::thread::hardware_concurrency();
}

}  // namespace qor::independent
