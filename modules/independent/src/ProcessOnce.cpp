/*
 * Runs each named install at most once per process under one lock; if install throws, the name is
 * not recorded and a later call tries again.
 */
#include "qor/independent/ProcessOnce.hpp"

#include <mutex>
#include <set>

namespace qor::independent {

void callOncePerProcess(std::string const& setting, std::function<void()> const& install) {
  static std::mutex mutex;
  static std::set<std::string> done;
  std::lock_guard<std::mutex> lock(mutex);
  if (done.count(setting) != 0) return;
  install();
  done.insert(setting);
}

}  // namespace qor::independent
