#include <gtest/gtest.h>

#include <vector>

#include "qor/independent/Processors.hpp"
#include "qor/testing/Pinned.hpp"

namespace qor::independent {
namespace {

using qor::testing::allowedCpus;
using qor::testing::Pinned;

// The machine's count was taken for every thread count, so a process pinned
// to one core of eight still ran seven analysis threads.
TEST(ProcessorsTest, CountsTheCpusThisProcessMayRunOn) {
  std::vector<int> const cpus = allowedCpus();
  ASSERT_FALSE(cpus.empty());
  EXPECT_EQ(usableProcessors(), cpus.size());
  for (std::size_t const count : {std::size_t{1}, std::size_t{2}}) {
    if (count > cpus.size()) continue;
    // The last CPUs of the mask, so that the count cannot come from the
    // lowest CPU numbers.
    Pinned const pinned(std::vector<int>(cpus.end() - static_cast<long>(count), cpus.end()));
    EXPECT_EQ(usableProcessors(), count);
  }
  EXPECT_EQ(usableProcessors(), cpus.size());
}

}  // namespace
}  // namespace qor::independent
