#pragma once

#include <string>
#include <utility>

#include "qor/logging/Logging.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/LogCapture.hpp"

namespace qor::lrplugin::testing {

// Collects the lines of one of the server's streams ("err" unless named)
// while alive.
class LogCapture : public qor::testing::LogCapture {
 public:
  explicit LogCapture(std::string stream = "err") : qor::testing::LogCapture(std::move(stream)) {}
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

  std::string text() const { return qor::testing::readFile(basePath_ + "_0.log"); }
  bool has(std::string const& text) const {
    return this->text().find("] " + text + "\n") != std::string::npos;
  }

 private:
  std::string basePath_;
};

}  // namespace qor::lrplugin::testing
