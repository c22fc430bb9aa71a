#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace qor::testing {

// Sets environment variables for a test's lifetime and puts the earlier
// values back afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(ScopedEnvironment const&) = delete;
  ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;
  ~ScopedEnvironment() {
    for (auto const& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  // Sets `name` to `value`, or removes it when `value` is empty.
  void set(std::string const& name, std::optional<std::string> const& value) {
    if (saved_.count(name) == 0) {
      char const* previous = std::getenv(name.c_str());
      saved_[name] = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace qor::testing
