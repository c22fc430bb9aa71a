#pragma once

#include "qor/independent/Export.hpp"

namespace qor::independent {

// How many processors this process may run on: the CPUs of the calling
// thread's affinity mask (taskset, a container's CPU set), which every
// thread it starts inherits, and only where that cannot be read the
// machine's count (std::thread::hardware_concurrency(), 0 when unknown).
// Every thread and instance count of the system starts from this number:
// the machine's count would let a process pinned to one core run as many
// analysis threads, and hold as many network instances, as on all of them.
QOR_INDEPENDENT_API unsigned usableProcessors() noexcept;

}  // namespace qor::independent
