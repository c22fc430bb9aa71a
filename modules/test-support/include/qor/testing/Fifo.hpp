#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "qor/testing/Eventually.hpp"

namespace qor::testing {

// A FIFO (named pipe) at `path`, made for tests of code that must not wait
// on one. Opening a FIFO for reading blocks until a writer comes, so a
// faulty reader would hang the test; `finishesWithin` runs the code under a
// time limit and, when the limit passes, plays the writer itself (opens the
// other end and closes it again) until the code returns, so the test ends
// either way.
class Fifo {
 public:
  explicit Fifo(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
  }
  ~Fifo() { ::unlink(path_.c_str()); }
  Fifo(Fifo const&) = delete;
  Fifo& operator=(Fifo const&) = delete;

  std::string const& path() const { return path_; }

  // Runs `call` on a thread of its own; true when it returned within
  // `limit`. Exceptions out of `call` fail the test.
  template <class Call>
  bool finishesWithin(std::chrono::milliseconds limit, Call&& call) const {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      try {
        call();
      } catch (...) {
        ADD_FAILURE() << "the call threw an exception out of its own checks";
      }
      done = true;
    });
    bool const inTime = eventually([&] { return done.load(); }, limit);
    while (!done) {
      // A blocked reader's open returns once a writer opens; closing the
      // writer again gives it end of file for any read that follows.
      int const writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    return inTime;
  }

 private:
  std::string path_;
};

}  // namespace qor::testing
