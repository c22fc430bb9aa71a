#pragma once

#include <string>

#include "qor/independent/Export.hpp"

namespace qor::independent {

// SQLite takes its error-log callback once, before its first connection, and
// answers a later attempt with a logged misuse. The engine, the database
// updater and the server each open connections of their own, so whichever
// library comes first in a process installs its callback and the others
// leave SQLite alone.
inline constexpr char SQLITE_ERROR_LOG[] = "SQLite error log";

// True for the first caller in the process that names `setting`, false for
// every later one, whichever library it sits in. Thread-safe; never throws
// but std::bad_alloc.
QOR_INDEPENDENT_API bool claimOncePerProcess(std::string const& setting);

}  // namespace qor::independent
