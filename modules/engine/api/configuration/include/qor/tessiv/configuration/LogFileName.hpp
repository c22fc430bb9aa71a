#pragma once

#include <string>

namespace qor::tessiv::utility {

// Refuses an engine log file name whose last path component holds a
// character other than letters, digits and " .-_:/~&\": throws
// TessivException 100 "ApiInitializer contains invalid logfile name
// [A-Za-z0-9.-_:/~&\].". Returns normally for any other name, the empty one
// included. The transfer of a settings record runs the same check; the
// engine API runs it before the log file is created.
void requireLogFileName(std::string const& path);

}  // namespace qor::tessiv::utility
