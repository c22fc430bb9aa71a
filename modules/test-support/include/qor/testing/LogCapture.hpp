#pragma once

// For test programs that link qor-logging.

#include <functional>
#include <ostream>
#include <sstream>
#include <streambuf>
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

// Calls `onLine` with each line (without its end) written to the logging
// stream `stream` while alive, all four message types, on the writer's thread
// and under the logging library's lock: the code under test waits until it
// returns.
class LogHook {
 public:
  LogHook(std::string stream, std::function<void(std::string const&)> onLine)
      : stream_(std::move(stream)), lines_(std::move(onLine)), out_(&lines_) {
    qor::logging::registerOstream(stream_, out_, 15);
  }
  // Takes every output of the stream away, as LogCapture does.
  ~LogHook() { qor::logging::unregisterStreams(stream_); }
  LogHook(LogHook const&) = delete;
  LogHook& operator=(LogHook const&) = delete;

 private:
  class Lines : public std::streambuf {
   public:
    explicit Lines(std::function<void(std::string const&)> onLine) : onLine_(std::move(onLine)) {}

   protected:
    int_type overflow(int_type c) override {
      if (c != traits_type::eof()) put(traits_type::to_char_type(c));
      return traits_type::not_eof(c);
    }
    std::streamsize xsputn(char const* text, std::streamsize count) override {
      for (std::streamsize i = 0; i < count; ++i) put(text[i]);
      return count;
    }

   private:
    void put(char c) {
      if (c != '\n') {
        line_ += c;
        return;
      }
      onLine_(line_);
      line_.clear();
    }
    std::function<void(std::string const&)> onLine_;
    std::string line_;
  };

  std::string stream_;
  Lines lines_;
  std::ostream out_;
};

}  // namespace qor::testing
