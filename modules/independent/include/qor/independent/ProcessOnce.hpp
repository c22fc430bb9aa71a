#pragma once

#include <functional>
#include <string>

#include "qor/independent/Export.hpp"

namespace qor::independent {

// SQLite takes its error-log callback once, before its first connection, and
// answers a later attempt with a logged misuse. The engine, the database
// updater and the server each open connections of their own, so whichever
// library comes first in a process installs its callback and the others
// leave SQLite alone.
inline constexpr char SQLITE_ERROR_LOG[] = "SQLite error log";

// Whether a code that SQLite hands that callback is a note rather than an
// error: its primary result code (the low byte, sqlite3.h's "Result Codes")
// is SQLITE_NOTICE (27) or SQLITE_WARNING (28), whatever the extended bits,
// as in SQLITE_NOTICE_RECOVER_WAL (283) or SQLITE_WARNING_AUTOINDEX (284),
// SQLite's hint that it planned a query with an automatic index. Every
// library's callback logs a note below the error level.
constexpr bool isSqliteNote(int code) {
  int const primary = code & 0xff;
  return primary == 27 || primary == 28;
}

// Runs `install` for the first caller in the process that names `setting`,
// whichever library it sits in, and nothing for every later one. Like
// std::call_once, a later caller waits until the first `install` has
// returned; one that throws counts as not run. Never throws but what
// `install` throws and std::bad_alloc.
QOR_INDEPENDENT_API void callOncePerProcess(std::string const& setting,
                                            std::function<void()> const& install);

}  // namespace qor::independent
