#pragma once

// The exit of the server process: the exit codes with their texts, the exit
// line in the log and the status file, and the version text written at
// start.

#include <string>

#include "qor/lrplugin/database/DatabaseException.hpp"

namespace qor::lrplugin::server {

enum ReturnCode : int {
  OK = 0,
  BAD_PARAMETERS = 11,
  INTERNAL_ERROR = 12,
  PORT_BUSY = 13,
  DATABASE_DAMAGED = 14,
  OS_SHUTDOWN = 15,
  DATABASE_VERSION_MISMATCH = 17,
  FATAL_DATABASE_VERSION_MISMATCH = 18,
  FILESYSTEM_PERMISSION = 19,
  DATABASE_NOT_FOUND = 21,
  OUT_OF_MEMORY = 22,
  DATABASE_CAN_NOT_OPEN = 23,
  DATABASE_READ_ONLY = 25,
  SIGNAL_INTERRUPT = 130,
  SIGNAL_QUIT = 131,
  SIGNAL_TERMINATE = 143,
};

// The text the exit line adds after the code, and whether the exit is also
// an error line: every code without a row of its own has no text and is one.
struct ExitText {
  char const* text;
  bool errorLine;
};
ExitText exitText(int code);

// "5.0.6." and the eight hex digits of the build (the commit's short hash,
// "00000000" for a build outside git).
std::string versionText();

// The local time as "%Y-%m-%d %H:%M:%S".
std::string getTimeStr();

// Registers the streams "log" and "err" on the rotating files of the two
// base paths (append, 1 MiB, 2 files, every message type). False when a
// file cannot be opened for writing.
bool initializeLogger(std::string const& logFile, std::string const& errorFile);

// Logs "Instance at port <port> started at [<startTime>] end with code
// <code><text>" (and the same as an error line where the code has one) and
// appends the code and a new line to the status file when it opens.
void _printExitMessage(int code, std::string const& statusFile, int port,
                       std::string const& startTime);

// The exit code of the status word that ended the main loop on the cancel
// path: 2 and 3 give 0, 4 gives 15, 14, 130, 131 and 143 pass, any other 12.
int exitCodeOfStatus(int status);

// The exit code of a server database that cannot be opened at start: not
// found 21, cannot open or busy 23, damaged 14, read-only 25, file i/o 19,
// anything else 12.
int exitCodeOfDatabaseError(database::DatabaseErrorCode code);

}  // namespace qor::lrplugin::server
