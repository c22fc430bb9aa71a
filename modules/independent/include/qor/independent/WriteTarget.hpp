#pragma once

#include <string>

#include "qor/independent/Export.hpp"

namespace qor::independent {

// Files written on a client's demand (backups, drawn images) go to a path
// the client names. They are written under a temporary name beside it and
// renamed over it when complete, and they must never take the place of
// something that is not a plain file of this process's own user.

// Whether a written file may be put at `path`: nothing lies there, or a
// regular file (not a symbolic link to one) owned by this process's
// effective user. False for a folder, a symbolic link, a FIFO, a device
// node, a socket, another user's file, and a path that cannot be examined.
// Never throws.
QOR_INDEPENDENT_API bool mayReplaceWith(std::string const& path) noexcept;
// Whether a regular file of this process's effective user (not a symbolic
// link to one) lies at `path`: what a finished copy must still be before it
// is renamed over its target, since in a folder where everybody may rename
// entries another user may have put something else at its name. Never
// throws.
QOR_INDEPENDENT_API bool isOwnRegularFile(std::string const& path) noexcept;

// Creates `path` as a new empty file that only this user may read and write
// (0600); fails when anything lies there already (a symbolic link is not
// followed). Never throws.
QOR_INDEPENDENT_API bool createPrivateFile(std::string const& path) noexcept;
// The same, keeping the file open for reading and writing: its descriptor,
// which the caller closes, or -1 when nothing was made.
QOR_INDEPENDENT_API int openPrivateFile(std::string const& path) noexcept;

// A new name in the folder of `destination` that no other writer uses:
// "." + its file name + ".backup-" + process id, a counter and a random
// number. The leftovers of an interrupted copy to `destination` are the
// names that begin with temporaryPrefix(destination).
QOR_INDEPENDENT_API std::string temporaryBeside(std::string const& destination);
QOR_INDEPENDENT_API std::string temporaryPrefix(std::string const& destination);

}  // namespace qor::independent
