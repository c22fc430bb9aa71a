#pragma once

#include <sched.h>

#include <stdexcept>
#include <vector>

namespace qor::testing {

// The CPUs the calling thread may run on, in increasing order.
inline std::vector<int> allowedCpus() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof(mask), &mask) != 0) {
    throw std::runtime_error("cannot read this thread's CPUs");
  }
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
  }
  return cpus;
}

// Pins the calling thread to `cpus` for the object's life (as taskset or a
// container's CPU set would; the processes and threads it starts meanwhile
// inherit the mask), then gives it back the CPUs it had.
class Pinned {
 public:
  explicit Pinned(std::vector<int> const& cpus) {
    if (::sched_getaffinity(0, sizeof(before_), &before_) != 0) {
      throw std::runtime_error("cannot read this thread's CPUs");
    }
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int const cpu : cpus) CPU_SET(cpu, &mask);
    if (::sched_setaffinity(0, sizeof(mask), &mask) != 0) {
      throw std::runtime_error("cannot pin this thread");
    }
  }
  ~Pinned() { ::sched_setaffinity(0, sizeof(before_), &before_); }
  Pinned(Pinned const&) = delete;
  Pinned& operator=(Pinned const&) = delete;

 private:
  cpu_set_t before_;
};

}  // namespace qor::testing
