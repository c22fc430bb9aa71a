#pragma once

#include <string>

#include "qor/independent/Export.hpp"

namespace qor::independent {

// Whether writing to `target` would write to the SQLite database file
// `database` itself or to one of the files SQLite keeps beside it while it is
// open: "-wal", "-shm" and "-journal", whether they exist at the moment or
// not (a companion created by someone else would later be read as the live
// journal). Both paths are compared in canonical form: relative to the
// working folder, with ".", ".." and symbolic links resolved (a dangling link
// at the end of `target` is followed to where it points), and an existing
// target is also compared by identity with the existing files (a hard link).
// A path that cannot be resolved (a folder without search permission) is
// compared as written, made absolute. Never throws but std::bad_alloc.
QOR_INDEPENDENT_API bool isLiveDatabaseFile(std::string const& database, std::string const& target);

}  // namespace qor::independent
