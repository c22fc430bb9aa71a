#pragma once

// The one logging facility of the system. A caller names a stream by a short
// key and log() writes the line to every output registered under that key
// whose type mask accepts the message's type. An output is either a rotating
// set of numbered log files owned by the library ("<base>_<index>.log") or a
// stream owned by the caller. All state is process-wide; every function here
// may be called from any thread. Registration and unregistration take the
// registry lock exclusively and so wait for running log() calls to finish.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "qor/logging/LogMsgType.hpp"

namespace qor::logging {

// Adds a rotating set of log files under `key` (several outputs may share one
// key). The set is baseName + "_" + index + ".log" with index 0 .. fileCount-1
// reused in a cycle, or growing without end when fileCount is 0; before a line
// is written to a file that has reached sizeLimit bytes, the next file of the
// set is truncated and written instead.
// With append false the file of index 0 is truncated. With append true the
// newest file that still has room (or the newest full one) is continued.
// Returns true when the file is open and the output registered. Returns false,
// registering nothing, when baseName is empty (no key is created) or when the
// file cannot be opened (the key is created and kept, possibly empty).
// Throws std::filesystem::filesystem_error when a candidate log file cannot be
// examined, and std::runtime_error("Logging: Unable to find a log file") when
// fileCount is 0, append is true and every index is taken by a full file.
bool registerOfstream(const std::string& key, const std::string& baseName, bool append,
                      std::uint32_t sizeLimit, std::uint32_t fileCount, std::uint32_t typeMask);

// Adds `stream` under `key` as a borrowed output: the caller owns it and keeps
// it alive until the key is unregistered; the library never closes or deletes
// it, whatever its type. Its state is not looked at.
void registerOstream(const std::string& key, std::ostream& stream, std::uint32_t typeMask);

// Writes one line to every output of `key` whose type mask shares a bit with
// `type`, in registration order, and flushes it:
// "YYYY-MM-DD hh:mm:ss:mmm - <tag> - " + four spaces per indent level + text.
// Lines written to one output never interleave.
// Returns false when the key is not registered, when an owned log file is
// closed (a rotation failed to open its next file; outputs after it receive
// nothing) or when writing raises an exception. Returns true otherwise, also
// when no output accepts the type and when a stream in a failed state swallows
// the line. Never throws an exception derived from std::exception.
bool log(const std::string& text, const std::string& key, std::uint32_t indent, LogMsgType type);

// Removes `key` with all its outputs, closing the owned log files. Returns
// whether the key was registered.
bool unregisterStreams(const std::string& key);

// Removes every key with all its outputs, closing the owned log files.
void unregisterAllStreams();

// The library's version text, "1.8685".
std::string getVersion();

}  // namespace qor::logging
