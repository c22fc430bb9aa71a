#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>

#include <opencv2/core.hpp>

namespace qor::testing {

// Once asked for (countingMatAllocator()), every matrix OpenCV allocates in
// this process, the libraries' under test included, goes through it: it counts the
// bytes alive and their peak, and hands the work to OpenCV's own allocator.
class CountingMatAllocator : public cv::MatAllocator {
 public:
  std::size_t alive() const { return alive_.load(); }
  std::size_t peak() const { return peak_.load(); }
  // The peak starts again from the bytes alive now.
  void resetPeak() { peak_.store(alive_.load()); }

  cv::UMatData* allocate(int dims, int const* sizes, int type, void* data, std::size_t* step,
                         cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    cv::UMatData* u = std_->allocate(dims, sizes, type, data, step, flags, usage);
    // Matrices allocated here come back here, whoever releases them.
    u->prevAllocator = u->currAllocator = this;
    if (data == nullptr) {
      std::size_t const now = alive_.fetch_add(u->size) + u->size;
      std::size_t seen = peak_.load();
      while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
      }
    }
    return u;
  }
  bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    return std_->allocate(u, flags, usage);
  }
  void deallocate(cv::UMatData* u) const override {
    if (u != nullptr && !(u->flags & cv::UMatData::USER_ALLOCATED)) alive_.fetch_sub(u->size);
    std_->deallocate(u);
  }

 private:
  cv::MatAllocator* std_ = cv::Mat::getStdAllocator();
  mutable std::atomic<std::size_t> alive_{0};
  mutable std::atomic<std::size_t> peak_{0};
};

// The process's counting allocator, made the default on the first call. It
// is never destroyed: matrices made through it (a thread's photo buffer, say)
// may outlive any test.
inline CountingMatAllocator& countingMatAllocator() {
  static CountingMatAllocator* const allocator = [] {
    auto* made = new CountingMatAllocator();
    cv::Mat::setDefaultAllocator(made);
    return made;
  }();
  return *allocator;
}

}  // namespace qor::testing
