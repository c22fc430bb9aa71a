#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qor::lrplugin::http {

// A thread beside the event loops for work that would hold a loop's other
// connections too long (reading the socket tables, decoding a large body).
// Runs its jobs one at a time in the order given. The thread starts with
// the first job, so that a server that never needs it has none. After
// stop() new jobs are dropped, and so are those still waiting then (each
// destroyed on the thread that dropped it, outside any lock here). The
// destructor stops and waits for the running job, except when the running
// job itself destroys the last owner: the thread then ends on its own.
class SideThread {
 public:
  using Job = std::function<void()>;

  SideThread() = default;
  ~SideThread();
  SideThread(SideThread const&) = delete;
  SideThread& operator=(SideThread const&) = delete;

  // May be called from any thread. A job must not throw.
  void post(Job job);
  void stop();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopped = false;
  };
  static void run(std::shared_ptr<State> state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  // Started by the first post(); guarded by the state's mutex.
  std::thread thread_;
};

}  // namespace qor::lrplugin::http
