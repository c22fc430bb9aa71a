#pragma once

#include <sstream>
#include <string>

#include "qor/logging/Logging.hpp"

namespace qor::lrplugin::testing {

// Collects the lines of the server's "err" stream while alive.
class LogCapture {
 public:
  LogCapture() { qor::logging::registerOstream("err", lines_, 15); }
  ~LogCapture() { qor::logging::unregisterStreams("err"); }
  LogCapture(LogCapture const&) = delete;
  LogCapture& operator=(LogCapture const&) = delete;

  std::string text() const { return lines_.str(); }
  // Whether some line ends with `text` behind the call-site prefix.
  bool has(std::string const& text) const {
    return lines_.str().find("] " + text + "\n") != std::string::npos;
  }
  void clear() {
    lines_.str("");
    lines_.clear();
  }

 private:
  std::ostringstream lines_;
};

}  // namespace qor::lrplugin::testing
