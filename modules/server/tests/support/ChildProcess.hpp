#pragma once

// A program run as a child process for the process tests: arguments,
// working folder and extra environment given; standard output and error go
// to files that the test reads.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "qor/testing/Eventually.hpp"
#include "qor/testing/Files.hpp"

namespace qor::lrplugin::testing {

using qor::testing::readFile;

class ChildProcess {
 public:
  // Starts `program` with `arguments` in `folder`; standard output and error
  // go to `output` + ".out" and ".err". `environment` holds "NAME=value".
  // With `user` the program runs under that user and group id (the caller
  // must be allowed to switch); it ends with 126 at once when it cannot.
  ChildProcess(std::string const& program, std::vector<std::string> const& arguments,
               std::string const& folder, std::string const& output,
               std::vector<std::string> const& environment = {},
               std::optional<uid_t> user = std::nullopt)
      : outPath_(output + ".out"), errPath_(output + ".err") {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      int const out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int const err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0)) {
        ::_exit(126);
      }
      for (std::string const& variable : environment) ::putenv(::strdup(variable.c_str()));
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (std::string const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      // Signals the test runner blocked must reach the program as usual.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~ChildProcess() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      wait(std::chrono::seconds(10));
    }
  }
  ChildProcess(ChildProcess const&) = delete;
  ChildProcess& operator=(ChildProcess const&) = delete;

  void signal(int number) const { ::kill(pid_, number); }
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !exitCode_.has_value(); }

  // The exit code (128 + the signal for a program a signal ended); -1 when it
  // still runs after `limit`.
  int wait(std::chrono::milliseconds limit) {
    bool const ended = qor::testing::eventually(
        [&] {
          if (exitCode_) return true;
          int status = 0;
          if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
          exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        },
        limit);
    return ended ? *exitCode_ : -1;
  }

  std::string out() const { return readFile(outPath_); }
  std::string err() const { return readFile(errPath_); }

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  std::string outPath_;
  std::string errPath_;
};

// Waits until the file holds `text`; false after `limit`.
inline bool awaitText(std::string const& path, std::string const& text,
                      std::chrono::milliseconds limit) {
  return qor::testing::eventually([&] { return readFile(path).find(text) != std::string::npos; },
                                  limit);
}

}  // namespace qor::lrplugin::testing
