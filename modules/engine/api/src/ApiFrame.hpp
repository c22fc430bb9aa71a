#pragma once

// The frame every exported function runs in: the global API lock, the
// singleton's checks, and the capture of every failure into the returned
// result with one error line in the engine log. Generic over the
// ApiFunctions instantiation and the lock, so that tests run the same frame
// on small stand-ins.

#include <exception>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>

#include "ApiFunctions.hpp"
#include "ApiTexts.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/tessiv/api/results/StatusResult.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api::frame {

// The global API lock: a reader-writer lock (boost::shared_mutex) behind a
// gate that an exclusive locker holds from the moment it asks until it
// releases. Shared lockers pass the gate first, so once initialize or
// terminate waits, calls that arrive later wait behind it; neither a stream of
// calls nor the underlying lock's choice of whom to wake first can keep it out
// (boost::shared_mutex stops holding readers back as soon as the readers it
// waited for have left, and glibc's rwlock under std::shared_mutex prefers
// readers). Lockable and SharedLockable; not recursive.
class GlobalApiLock {
 public:
  void lock() {
    gate_.lock();
    try {
      mutex_.lock();
    } catch (...) {
      gate_.unlock();
      throw;
    }
  }
  void unlock() {
    mutex_.unlock();
    gate_.unlock();
  }
  void lock_shared() {
    { std::lock_guard<std::mutex> const pass(gate_); }
    mutex_.lock_shared();
  }
  void unlock_shared() { mutex_.unlock_shared(); }

 private:
  std::mutex gate_;
  boost::shared_mutex mutex_;
};

// What a TessivException becomes.
enum class EngineFailure {
  kOwnStatus,  // its code and description
  kFixed101,   // 101 "API was not initialized properly. Call an ..."
  kAsStandard  // 1 and its what() text, like any standard exception
};

// How a function reports its failures.
struct Policy {
  // The name in the log line when it is not the function's own.
  char const* logName = nullptr;
  bool logs = true;
  EngineFailure engineFailure = EngineFailure::kOwnStatus;
};

inline constexpr Policy kLogged{};
inline constexpr Policy kFixed101{nullptr, true, EngineFailure::kFixed101};
inline constexpr Policy kSilent{nullptr, false, EngineFailure::kOwnStatus};
constexpr Policy loggedAs(char const* logName) { return Policy{logName, true}; }

// "Tessiv api <function>: <text>" as an error line of the engine log.
inline void logFailure(std::string_view function, std::string_view text) {
  logging::log(texts::failureLine(function, text), std::string(texts::kLogStream), /*indent=*/0,
               logging::LogMsgType::Error);
}

// R (a result record or StatusResult) carrying `status`.
template <class R>
std::unique_ptr<R> failed(StatusResult const& status) {
  return std::make_unique<R>(status);
}

// The result of `body`, or what it throws as the failure form of R: a
// TessivException as the policy says, a standard exception as 1 with its
// text, anything else as 1 "Unknown exception"; each logged unless the policy
// is silent. Only the failure result's own allocation can end the process.
template <class R, class Body>
std::unique_ptr<R> captured(char const* function, Policy const& policy, Body&& body) noexcept {
  char const* const logName = policy.logName != nullptr ? policy.logName : function;
  try {
    return body();
  } catch (error_handling::TessivException const& e) {
    if (policy.logs) logFailure(logName, e.what());
    switch (policy.engineFailure) {
      case EngineFailure::kFixed101:
        return failed<R>(
            StatusResult(error_handling::API_NOT_INITIALIZED, detail::kNotInitialized));
      case EngineFailure::kAsStandard:
        return failed<R>(StatusResult(error_handling::UNSPECIFIED_ERROR, e.what()));
      case EngineFailure::kOwnStatus:
        break;
    }
    return failed<R>(StatusResult(e.statusCode(), e.description()));
  } catch (std::exception const& e) {
    if (policy.logs) logFailure(logName, e.what());
    return failed<R>(StatusResult(error_handling::UNSPECIFIED_ERROR, e.what()));
  } catch (...) {
    if (policy.logs) logFailure(logName, texts::kUnknownException);
    return failed<R>(
        StatusResult(error_handling::UNSPECIFIED_ERROR, std::string(texts::kUnknownException)));
  }
}

// A data call: the global lock shared around the capture of `member` called
// on the running singleton (101 when there is none). A failure of the lock
// itself is captured the same way.
template <class Functions, class R, class Member>
std::unique_ptr<R> dataCall(GlobalApiLock& apiLock, char const* function, Policy const& policy,
                            Member&& member) noexcept {
  return captured<R>(function, policy, [&] {
    std::shared_lock<GlobalApiLock> const lock(apiLock);
    return captured<R>(function, policy, [&] {
      return member(static_cast<Functions const&>(*Functions::instance()));
    });
  });
}

// initialize(ApiInitializer): the global lock exclusively; the name of
// `logFile` checked by `checkLogFile` (which throws to refuse it) before
// anything is created under it; the engine log registered anew when
// `logFile` is not empty (an earlier registration under the name is removed
// first, so one file set never has two writers); the settings applied by
// `applySettings`; then the singleton created, or reinitialised when reset.
// 0 with an empty description on success.
template <class Functions, class CheckLogFile, class ApplySettings>
std::unique_ptr<StatusResult> initializeCall(GlobalApiLock& apiLock, std::string const& logFile,
                                             CheckLogFile&& checkLogFile,
                                             ApplySettings&& applySettings) noexcept {
  // kInitialize is a whole literal: its data() ends in a NUL.
  return captured<StatusResult>(texts::kInitialize.data(), kLogged, [&] {
    std::unique_lock<GlobalApiLock> const lock(apiLock);
    return captured<StatusResult>(texts::kInitialize.data(), kLogged, [&] {
      checkLogFile();
      if (!logFile.empty()) {
        logging::unregisterStreams(std::string(texts::kLogStream));
        logging::registerOfstream(std::string(texts::kLogStream), logFile, /*append=*/true,
                                  texts::kLogFileSize, texts::kLogFileCount, texts::kLogTypeMask);
      }
      applySettings();
      if (Functions::created() == nullptr) Functions::create();
      Functions* const functions = Functions::created();
      if (functions->isReset()) functions->reinitialize();
      return std::make_unique<StatusResult>();
    });
  });
}

// The same without a rule for the log file's name.
template <class Functions, class ApplySettings>
std::unique_ptr<StatusResult> initializeCall(GlobalApiLock& apiLock, std::string const& logFile,
                                             ApplySettings&& applySettings) noexcept {
  return initializeCall<Functions>(
      apiLock, logFile, [] {}, std::forward<ApplySettings>(applySettings));
}

// terminate(): the global lock exclusively; the engine log removed; the
// singleton reset when it runs. Not created or already reset (101) counts as
// success; any other failure is 1 with its what() text. Writes no log line.
template <class Functions>
std::unique_ptr<StatusResult> terminateCall(GlobalApiLock& apiLock) noexcept {
  constexpr Policy kAsStandard{nullptr, false, EngineFailure::kAsStandard};
  return captured<StatusResult>(/*function=*/nullptr, kAsStandard, [&] {
    std::unique_lock<GlobalApiLock> const lock(apiLock);
    logging::unregisterStreams(std::string(texts::kLogStream));
    try {
      Functions* const functions = Functions::instance();
      if (!functions->isReset()) functions->reset();
    } catch (error_handling::TessivException const& e) {
      if (e.statusCode() != error_handling::API_NOT_INITIALIZED) throw;
    }
    return std::make_unique<StatusResult>();
  });
}

}  // namespace qor::tessiv::api::frame
