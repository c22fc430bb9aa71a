#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageLoadingTestSupport.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "qor/testing/CountingMatAllocator.hpp"

namespace qor::tessiv::engine::image_loading_test {
namespace photo_buffers_test {

using qor::testing::CountingMatAllocator;
using qor::testing::countingMatAllocator;

// A thread that stays alive between the calls it runs, as an analysis
// thread does between photos: its photo buffer lives as long as it does.
class LastingThread {
 public:
  LastingThread() : thread_([this] { serve(); }) {}
  ~LastingThread() {
    run(nullptr);
    thread_.join();
  }

  // Runs `work` on the thread and waits for it; null ends the thread.
  void run(std::function<void()> work) {
    std::unique_lock<std::mutex> lock(mutex_);
    work_ = std::move(work);
    stop_ = !work_;
    pending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !pending_ || stop_; });
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_; });
      if (stop_) return;
      work_();
      pending_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> work_;
  bool pending_ = false;
  bool stop_ = false;
  std::thread thread_;
};

struct Photos {
  TempFolder folder;
  Photos() {
    writeFile(folder.file("large.jpg"), encode(quadrants(1200, 900), ".jpg"));
    writeFile(folder.file("small.jpg"), encode(quadrants(40, 30), ".jpg"));
    writeFile(folder.file("small.png"), encode(quadrants(40, 30), ".png"));
    cv::Mat grey;
    cv::cvtColor(quadrants(40, 30), grey, cv::COLOR_BGR2GRAY);
    writeFile(folder.file("grey.jpg"), encode(grey, ".jpg"));
  }
  cv::Mat load(std::string const& name) const {
    try {
      return image_handler::loadResource(RegisteredImage(fileUri(folder, name)), 0, 0, 0);
    } catch (error_handling::TessivException const&) {
      return cv::Mat();
    }
  }
};

// Bytes of a 3-channel photo of that size.
constexpr std::size_t bytesOf(int width, int height) {
  return static_cast<std::size_t>(width) * height * 3;
}

// A thread kept the buffer of its largest JPEG photo while it went on with
// photos decoded elsewhere: after a batch of 24-megapixel photos each
// analysis thread held 72 MB whatever came next. The thread keeps a buffer
// no larger than the photo it decoded last, and none after a photo decoded
// elsewhere.
TEST(PhotoBuffers, AThreadKeepsNoBufferLargerThanItsLastPhoto) {
  CountingMatAllocator& allocator = countingMatAllocator();
  Photos const photos;
  struct Case {
    char const* then;  // decoded after large.jpg (PNG and grey JPEG by OpenCV)
    std::size_t kept;  // the thread's buffer afterwards
  };
  std::vector<Case> const cases = {
      {"large.jpg", bytesOf(1200, 900)},
      {"small.jpg", bytesOf(40, 30)},
      {"small.png", 0},
      {"grey.jpg", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.then);
    LastingThread thread;
    std::size_t const before = allocator.alive();
    thread.run([&] { EXPECT_FALSE(photos.load("large.jpg").empty()); });
    EXPECT_EQ(allocator.alive() - before, bytesOf(1200, 900));
    thread.run([&] { photos.load(c.then); });
    EXPECT_EQ(allocator.alive() - before, c.kept);
  }
}

// A buffer is given back once its thread has not handed it out for the idle
// time, and not while a photo made of it is alive.
TEST(PhotoBuffers, IdleBuffersAreGivenBackButNotWhileAPhotoHoldsThem) {
  CountingMatAllocator& allocator = countingMatAllocator();
  Photos const photos;
  image_handler::releaseIdlePhotoBuffers(std::chrono::seconds(0));
  LastingThread thread;
  std::size_t const before = allocator.alive();
  cv::Mat photo;
  thread.run([&] { photo = photos.load("large.jpg"); });
  cv::Mat const copy = photo.clone();

  EXPECT_EQ(image_handler::releaseIdlePhotoBuffers(std::chrono::hours(1)), 0u);
  EXPECT_EQ(image_handler::releaseIdlePhotoBuffers(std::chrono::seconds(0)), 0u);
  EXPECT_EQ(cv::norm(photo, copy, cv::NORM_INF), 0.0);

  photo.release();
  EXPECT_EQ(image_handler::releaseIdlePhotoBuffers(std::chrono::hours(1)), 0u);
  EXPECT_EQ(allocator.alive() - before, bytesOf(1200, 900) + copy.total() * copy.elemSize());
  EXPECT_EQ(image_handler::releaseIdlePhotoBuffers(std::chrono::seconds(0)), 1u);
  EXPECT_EQ(allocator.alive() - before, copy.total() * copy.elemSize());

  // The thread decodes again into a buffer of its own.
  thread.run([&] { photo = photos.load("large.jpg"); });
  EXPECT_EQ(cv::norm(photo, copy, cv::NORM_INF), 0.0);
}

}  // namespace photo_buffers_test
}  // namespace qor::tessiv::engine::image_loading_test
