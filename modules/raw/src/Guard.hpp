#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "DngError.hpp"
#include "qor/raw/StatusResult.hpp"
#include "qor/raw/error_handling/RawModuleException.hpp"

// The boundary every public operation goes through: the body's exceptions
// become a StatusResult, so none ever leaves the library.
namespace qor::raw::detail {

// Which exception kinds an operation reports by their own type. An operation
// without `module` reports a RawModuleException as a standard exception (code
// 2 with its composed text); one without `dng` reports a DngError as an
// unknown exception (code 1).
enum Handlers : unsigned { standardOnly = 0, module = 1, dng = 2, moduleAndDng = 3 };

template <class R>
R _failure(StatusResult status) {
  if constexpr (std::is_same_v<R, StatusResult>) {
    return status;
  } else {
    return R{std::move(status), typename R::second_type{}};
  }
}

// Runs `body` (returning R: a StatusResult or a pair of one and a value) and
// turns what it throws into R with the empty value. `prefix` is the
// operation's, e.g. "RawReaderMac::readPreview(): ".
template <class R, class Body>
R guarded(const char* prefix, unsigned handlers, Body&& body) noexcept {
  try {
    try {
      return body();
    } catch (const error_handling::RawModuleException& e) {
      if (!(handlers & module)) throw;
      return _failure<R>(StatusResult(e.statusCode(), e.description()));
    } catch (const DngError& e) {
      if (!(handlers & dng)) throw;
      return _failure<R>(
          StatusResult(RawModuleStatusCodes::internalError,
                       std::string(prefix) + "Dng Exception: " + std::to_string(e.code())));
    }
  } catch (const std::exception& e) {
    try {
      return _failure<R>(StatusResult(RawModuleStatusCodes::internalError,
                                      std::string(prefix) + "Internal error " + e.what()));
    } catch (...) {
    }
  } catch (...) {
  }
  try {
    return _failure<R>(StatusResult(RawModuleStatusCodes::unspecifiedError,
                                    std::string(prefix) + "Unspecified error"));
  } catch (...) {
    // Out of memory while building the message itself.
    return _failure<R>(StatusResult(RawModuleStatusCodes::unspecifiedError, std::string()));
  }
}

// The status of a step that succeeded: code 0 and no text.
inline StatusResult ok() { return StatusResult(RawModuleStatusCodes::success, {}); }

}  // namespace qor::raw::detail
