#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "qor/logging/Logging.hpp"

namespace qor::lrplugin::testing {

// Collects the lines of one of the server's streams ("err" unless named)
// while alive.
class LogCapture {
 public:
  explicit LogCapture(std::string stream = "err") : stream_(std::move(stream)) {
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

// Collects the lines of the server's "err" stream in a file while alive, for
// tests that read them while other threads may still write: the library
// writes and flushes each line whole, so the file can be read at any time.
class LogFile {
 public:
  explicit LogFile(std::string basePath) : basePath_(std::move(basePath)) {
    qor::logging::registerOfstream("err", basePath_, false, 1u << 30, 1, 15);
  }
  ~LogFile() { qor::logging::unregisterStreams("err"); }
  LogFile(LogFile const&) = delete;
  LogFile& operator=(LogFile const&) = delete;

  std::string text() const {
    std::ifstream file(basePath_ + "_0.log");
    std::ostringstream lines;
    lines << file.rdbuf();
    return lines.str();
  }
  bool has(std::string const& text) const {
    return this->text().find("] " + text + "\n") != std::string::npos;
  }

 private:
  std::string basePath_;
};

}  // namespace qor::lrplugin::testing
