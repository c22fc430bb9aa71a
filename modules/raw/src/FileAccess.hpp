#pragma once

#include <string>

#include "TiffStructure.hpp"
#include "qor/independent/RegularFile.hpp"

// Every file a reader reads is opened once as an independent::RegularFile
// (only regular files, never waiting on a FIFO) and read through that
// descriptor; libraries that open files by name get its reopenPath().
namespace qor::raw::detail {

// Reads `file`, which must outlive the source; a failing read counts as
// "not there".
ByteSource fileSource(const independent::RegularFile& file);

// Why `file` is not open, for messages: "not a regular file", or the
// system's text for the failed open.
std::string unopenedReason(const independent::RegularFile& file);

}  // namespace qor::raw::detail
