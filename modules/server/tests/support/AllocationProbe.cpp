/*
 * Replaces the global operator new so that each allocation bumps a shared count and raises a
 * largest-size mark. Tests call resetAllocations, run the code under test, then read both atomics.
 */
#include "AllocationProbe.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace qor::lrplugin::testing {

namespace {
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> count{0};
}  // namespace

void resetAllocations() {
  largest.store(0);
  count.store(0);
}
std::size_t largestAllocation() { return largest.load(); }
std::size_t allocationCount() { return count.load(); }

}  // namespace qor::lrplugin::testing

void* operator new(std::size_t size) {
  qor::lrplugin::testing::count.fetch_add(1, std::memory_order_relaxed);
  std::size_t seen = qor::lrplugin::testing::largest.load(std::memory_order_relaxed);
  // compare_exchange_weak reloads seen when it fails, so the loop ends once this or another thread
  // has stored a size at least as large.
  while (size > seen && !qor::lrplugin::testing::largest.compare_exchange_weak(seen, size)) {
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
