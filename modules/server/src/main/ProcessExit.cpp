/*
 * Turns exit codes into log texts, status words and database errors into exit codes, and builds
 * the version and time texts. It also registers the two log streams and writes the closing exit
 * line, which goes to the info log, to the error log when the code's row asks for it, and as the
 * bare code to the status file.
 */
#include "ProcessExit.hpp"

#include <ctime>
#include <fstream>

#include "MainTexts.hpp"
#include "ServerLog.hpp"
#include "qor/independent/PrivateFiles.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/lrplugin/ServerConstants.hpp"

namespace qor::lrplugin::server {

// Written by the build from the commit it builds.
extern char const kBuildId[];

// DATABASE_READ_ONLY has no row, so code 25 gets the default: no text, and an error line. ok, port
// busy, OS shutdown, quit and terminate are not error lines, while an interrupt is one.
ExitText exitText(int code) {
  // clang-format off
  switch (code) {
    case OK:                              return {" (ok)",                               false};
    case BAD_PARAMETERS:                  return {" (bad parameters)",                   true};
    case INTERNAL_ERROR:                  return {" (internal error)",                   true};
    case PORT_BUSY:                       return {" (port busy)",                        false};
    case DATABASE_DAMAGED:                return {" (database damaged)",                 true};
    case OS_SHUTDOWN:                     return {" (OS shutdown, restart or logoff)",   false};
    case DATABASE_VERSION_MISMATCH:       return {" (database version mismatch)",        true};
    case FATAL_DATABASE_VERSION_MISMATCH: return {" (fatal database version mismatch)",  true};
    case FILESYSTEM_PERMISSION:           return {" (filesystem permission)",            true};
    case DATABASE_NOT_FOUND:              return {" (database not found)",               true};
    case OUT_OF_MEMORY:                   return {" (out of Memory)",                    true};
    case DATABASE_CAN_NOT_OPEN:           return {" (database can not open)",            true};
    case SIGNAL_INTERRUPT:                return {" (received signal interrrupt)",       true};
    case SIGNAL_QUIT:                     return {" (received signal quit)",             false};
    case SIGNAL_TERMINATE:                return {" (received signal terminate)",        false};
    default:                              return {"",                                    true};
  }
  // clang-format on
}

// The prefix and the build's identifier are joined with no separator, since the prefix already
// ends in a dot.
std::string versionText() { return std::string(texts::kVersionPrefix) + std::string(kBuildId); }

std::string getTimeStr() {
  std::time_t const now = std::time(/*arg=*/nullptr);
  std::tm local{};
  // localtime_r fills a local struct instead of sharing a static one. The formatted time has 19
  // characters, which fits the buffer, so strftime does not return 0 here.
  localtime_r(&now, &local);
  char buffer[100];
  std::size_t const length = std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buffer, length);
}

bool initializeLogger(std::string const& logFile, std::string const& errorFile) {
  constexpr std::uint32_t kEveryType = 15;
  // Both streams are registered before the results are combined, so a failure of the info file
  // does not stop the error file from being set up.
  bool const info = qor::logging::registerOfstream(std::string(detail::kInfoStream), logFile,
                                                   /*append=*/true, logging::MAX_LOG_FILE_SIZE,
                                                   logging::MAX_LOG_FILE_COUNT, kEveryType);
  bool const error = qor::logging::registerOfstream(std::string(detail::kErrorStream), errorFile,
                                                    /*append=*/true, logging::MAX_LOG_FILE_SIZE,
                                                    logging::MAX_LOG_FILE_COUNT, kEveryType);
  return info && error;
}

void _printExitMessage(int code, std::string const& statusFile, int port,
                       std::string const& startTime) {
  ExitText const exit = exitText(code);
  // Code 14 on port 8080 gives "8080 started at [<time>] end with code 14 (database damaged)". The
  // info log puts "Instance at port " in front of it.
  std::string const line = std::to_string(port) + std::string(texts::kStartedAt) + startTime +
                           std::string(texts::kEndWithCode) + std::to_string(code) + exit.text;
  detail::logInfo(std::string(texts::kInstanceAtPort) + line);
  if (exit.errorLine) {
    detail::logError("main", "_printExitMessage", __LINE__, texts::kInstanceAtPortError, line);
  }
  // The file is created when missing and then opened for appending. When it cannot be opened, the
  // code is left out without any message.
  independent::createPrivateFileIfMissing(statusFile);
  std::ofstream file(statusFile, std::ios::app);
  if (file) file << code << "\n" << std::flush;
}

int exitCodeOfStatus(int status) {
  switch (status) {
    // Status words 2 and 3 both end cleanly with 0.
    case 2:
    case 3:
      return OK;
    case 4:
      return OS_SHUTDOWN;
    // These four status words are themselves exit codes and pass through unchanged.
    case DATABASE_DAMAGED:
    case SIGNAL_INTERRUPT:
    case SIGNAL_QUIT:
    case SIGNAL_TERMINATE:
      return status;
    default:
      return INTERNAL_ERROR;
  }
}

int exitCodeOfDatabaseError(database::DatabaseErrorCode code) {
  using database::DatabaseErrorCode;
  switch (code) {
    case DatabaseErrorCode::DATABASE_NOT_FOUND:
      return DATABASE_NOT_FOUND;
    case DatabaseErrorCode::DATABASE_CAN_NOT_OPEN:
    // A busy database and one that cannot be opened share exit code 23.
    case DatabaseErrorCode::DATABASE_BUSY:
      return DATABASE_CAN_NOT_OPEN;
    case DatabaseErrorCode::DATABASE_DAMAGED:
      return DATABASE_DAMAGED;
    case DatabaseErrorCode::DATABASE_OPENED_READONLY:
      return DATABASE_READ_ONLY;
    case DatabaseErrorCode::FILE_IO:
      return FILESYSTEM_PERMISSION;
    default:
      return INTERNAL_ERROR;
  }
}

}  // namespace qor::lrplugin::server
