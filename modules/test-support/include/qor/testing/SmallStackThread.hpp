#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace qor::testing {

// Runs `call` on a new thread whose stack holds `stackBytes`, waits for it
// and rethrows what it threw. For tests that prove code does not recurse as
// deeply as its input: code that does overflows the small stack and ends the
// test program, which fails the test.
inline void runOnSmallStack(std::size_t stackBytes, std::function<void()> call) {
  struct Job {
    std::function<void()> call;
    std::exception_ptr error;
  } job{std::move(call), nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  if (status == 0) {
    status = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
          auto* running = static_cast<Job*>(argument);
          try {
            running->call();
          } catch (...) {
            running->error = std::current_exception();
          }
          return nullptr;
        },
        &job);
  }
  pthread_attr_destroy(&attributes);
  if (status != 0) {
    throw std::runtime_error("runOnSmallStack: no thread: error " + std::to_string(status));
  }
  pthread_join(thread, nullptr);
  if (job.error) {
    std::rethrow_exception(job.error);
  }
}

}  // namespace qor::testing
