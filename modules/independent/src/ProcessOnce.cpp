#include "qor/independent/ProcessOnce.hpp"

#include <mutex>
#include <set>

namespace qor::independent {

bool claimOncePerProcess(std::string const& setting) {
  static std::mutex mutex;
  static std::set<std::string> claimed;
  std::lock_guard<std::mutex> lock(mutex);
  return claimed.insert(setting).second;
}

}  // namespace qor::independent
