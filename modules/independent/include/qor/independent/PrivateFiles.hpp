#pragma once

#include <string>
#include <system_error>

#include "qor/independent/Export.hpp"

namespace qor::independent {

// The files the system keeps for itself (databases, logs, the status file)
// hold what only their user may see: file paths, tags, face descriptors.
// What it makes is made for this user only; what exists already keeps its
// mode.

// When nothing lies at `path`, creates it as an empty file that only this
// user may read and write (0600); an existing file keeps its mode and its
// content (a symbolic link is followed, as a later open of the path follows
// it). Never throws.
QOR_INDEPENDENT_API void createPrivateFileIfMissing(std::string const& path) noexcept;

// Creates the folder `path` and every missing folder above it, each for this
// user only (0700); existing folders keep their mode. False, with `error`
// set, when a missing folder cannot be made; true otherwise, also when
// something other than a folder lies at `path` (the caller's next step
// finds that). Never throws but std::bad_alloc.
QOR_INDEPENDENT_API bool createPrivateFolders(std::string const& path, std::error_code& error);

}  // namespace qor::independent
