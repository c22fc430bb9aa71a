#pragma once

// For test programs that link qor-logging.

#include <sstream>
#include <string>
#include <utility>

#include "qor/logging/Logging.hpp"

namespace qor::testing {

// Collects every line written to the logging stream `stream` while alive
// (all four message types). The logging library writes each line whole under its own
// lock; read the text only once the writers have finished.
class LogCapture {
 public:
  explicit LogCapture(std::string stream) : stream_(std::move(stream)) {
    qor::logging::registerOstream(stream_, lines_, 15);
  }
  ~LogCapture() { qor::logging::unregisterStreams(stream_); }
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
  std::string stream_;
  std::ostringstream lines_;
};

}  // namespace qor::testing
