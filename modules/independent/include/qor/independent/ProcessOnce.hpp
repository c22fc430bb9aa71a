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

// Runs `install` for the first caller in the process that names `setting`,
// whichever library it sits in, and nothing for every later one. Like
// std::call_once, a later caller waits until the first `install` has
// returned; one that throws counts as not run. Never throws but what
// `install` throws and std::bad_alloc.
QOR_INDEPENDENT_API void callOncePerProcess(std::string const& setting,
                                            std::function<void()> const& install);

}  // namespace qor::independent
