/*
 * Starts the engine on the server's database and log paths, times the start, and turns a failed
 * start into an exit code with its texts. initializeTessivApi takes the starter as an argument, so
 * any callable with the engine's signature can stand in for the real start, while
 * _initializeTessivApi binds engine::startEngine. engineStartFailure is the table from a non-zero
 * engine status to an exit code, the error-log line and the line printed on standard output.
 * Progress is reported on standard output and in the info log.
 */
#include "EngineStart.hpp"

#include <chrono>
#include <iostream>
#include <string>

#include "MainTexts.hpp"
#include "ProcessExit.hpp"
#include "ServerLog.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/lrplugin/ServerConstants.hpp"

namespace qor::lrplugin::server {

// Most rows give the same text to both streams. Only the database corruption rows differ: the
// error line adds the numeric code, and standard output gets the bare sentence.
EngineStartFailure engineStartFailure(engine::EngineStatus const& status) {
  using Codes = engine::StatusCodes;
  std::string const code = std::to_string(status.code);
  // A status code of 5 gives "Tessiv API error 5 during initialization of Tessiv API: ", which the
  // rows below complete with their own detail.
  std::string const apiError =
      std::string(texts::kApiError) + code + std::string(texts::kDuringInitialization);
  // Builds a row whose error line and output line are the same text.
  auto const same = [](int exitCode, std::string_view text) {
    return EngineStartFailure{exitCode, std::string(text), std::string(text)};
  };
  // 202 has no name among the engine's codes.
  switch (static_cast<std::uint32_t>(status.code)) {
    case Codes::UNSPECIFIED_ERROR:
      // compare(0, n, prefix) == 0 is a starts-with test, and a description shorter than the
      // prefix never matches. The first matching prefix gives OUT_OF_MEMORY; with no match the row
      // falls through to INTERNAL_ERROR.
      for (std::string const& prefix : OUT_OF_MEMORY_PREFIXES) {
        if (status.description.compare(0, prefix.size(), prefix) == 0) {
          return same(OUT_OF_MEMORY, apiError + status.description);
        }
      }
      return same(INTERNAL_ERROR, apiError + status.description);
    case Codes::PLUGIN_NOT_FOUND:
      return same(INTERNAL_ERROR,
                  apiError + std::string(texts::kPluginsFailed) + status.description);
    case 202:
    case Codes::DATABASE_OPERATION_FAILED:
    case Codes::DATABASE_CORRUPT:
      // For a status of 202 the error line reads "Detected database error during initialization of
      // Tessiv API (API error code: 202)".
      return {DATABASE_DAMAGED,
              std::string(texts::kDatabaseErrorDetected) + std::string(texts::kApiErrorCode) +
                  code + ")",
              std::string(texts::kDatabaseErrorDetected)};
    case Codes::DATABASE_BUSY:
      // A busy database gets the same exit code as one that cannot be opened, but it keeps its own
      // text.
      return same(DATABASE_CAN_NOT_OPEN, texts::kDatabaseBusy);
    case Codes::DATABASE_TABLE_MISSING:
      return same(FATAL_DATABASE_VERSION_MISMATCH, apiError + std::string(texts::kSchemaInvalid));
    case Codes::DATABASE_NEEDS_UPDATE:
      return same(DATABASE_VERSION_MISMATCH, apiError + std::string(texts::kMustBeUpdated));
    case Codes::DATABASE_UPDATE_FAILED:
      return same(INTERNAL_ERROR,
                  apiError + std::string(texts::kUpdateFailedText) + status.description);
    case Codes::DATABASE_FILE_MISSING:
      return same(DATABASE_NOT_FOUND, texts::kFileNotFound);
    case Codes::DATABASE_CANNOT_OPEN:
      return same(DATABASE_CAN_NOT_OPEN, texts::kCannotOpen);
    case Codes::DATABASE_READ_ONLY:
      return same(DATABASE_READ_ONLY, texts::kReadOnly);
    case Codes::DATABASE_IO_ERROR:
      return same(FILESYSTEM_PERMISSION, texts::kFileReadWrite);
    default:
      // Any code without a row of its own is an internal error that carries the engine's
      // description.
      return same(INTERNAL_ERROR, apiError + status.description);
  }
}

int initializeTessivApi(Parameters const& parameters, EngineStarter const& start) {
  // Announced before the call because the start can take a while.
  std::cout << texts::kInitializeApi << std::endl;
  detail::logInfo(texts::kInitializeApi);
  // steady_clock measures the start without being shifted by changes to the wall clock.
  auto const begin = std::chrono::steady_clock::now();
  engine::EngineStatus const result =
      start(engine::engineInitializationData(parameters.databasePath + "/" + ENGINE_DATABASE_FILE,
                                             parameters.logPath + "/" + API_LOG_FILE_BASE));
  // Printed whether or not the start succeeded.
  std::cout << APPLICATION_NAME << texts::kInitializeDone << std::endl;
  if (result.code == engine::StatusCodes::SUCCESS) {
    auto const elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - begin);
    // An elapsed time of 2345 ms becomes 2.345 seconds before it is formatted.
    float const seconds = static_cast<float>(elapsed.count()) / 1000.0f;
    std::string const line = std::string(texts::kInitializedIn) +
                             qor::independent::generalText(seconds, 3) +
                             std::string(texts::kSeconds);
    detail::logInfo(line);
    std::cout << line << std::endl;
    return OK;
  }
  EngineStartFailure const failure = engineStartFailure(result);
  // The error text goes to the error log, and the output text is printed for whoever reads the
  // process's standard output.
  detail::logError("main", "_initializeTessivApi", __LINE__, failure.errorText);
  std::cout << failure.outputText << std::endl;
  return failure.exitCode;
}

int _initializeTessivApi(Parameters const& parameters) {
  // Binds the real engine start.
  return initializeTessivApi(parameters, engine::startEngine);
}

}  // namespace qor::lrplugin::server
