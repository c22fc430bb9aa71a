#pragma once

#include <cstddef>

namespace qor::lrplugin::testing {

// The largest single allocation through operator new since the last reset,
// and the number of allocations, on any thread. The test program that links
// AllocationProbe.cpp replaces the global operator new to keep them.
void resetAllocations();
std::size_t largestAllocation();
std::size_t allocationCount();

}  // namespace qor::lrplugin::testing
