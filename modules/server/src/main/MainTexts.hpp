/*
 * Holds the server's fixed messages as compile-time constants, grouped by the phase that writes
 * them. Most are fragments that callers join with values through std::string or stream output, so
 * their leading and trailing spaces, quotes and colons belong to the finished line. kOptions uses
 * getopt's syntax: a letter followed by a colon takes an argument, so p, d, l, u and s take one
 * while r and a are plain flags. Only kOptions is a character array, and every other text is a
 * string_view.
 */
#pragma once

// Every text the server process writes on its own: command line, start-up,
// shut-down, engine start and offline update.

#include <string_view>

namespace qor::lrplugin::server::texts {

// clang-format off
// Command line
// getopt reads it up to its NUL, which a character array guarantees.
inline constexpr char kOptions[]                          = "p:d:l:ru:as:";
// Followed by the option value as _getProgramParameters streams it, which is the integer code of
// the option.
inline constexpr std::string_view kUnknownOption          = "Unknown option: ";
// Written when -u is given without -d.
inline constexpr std::string_view kMissingDatabase        = "Missing parameter: <database file>";
inline constexpr std::string_view kMissingLogPath         = "Missing parameter: <log path>. Assign default value '";
// Ends with an opening quote. The parser appends "." and a closing quote, so the finished line
// names the default folder '.'.
inline constexpr std::string_view kMissingPort            = "Missing parameter: <http port>";
// Followed by the rejected argument in double quotes.
inline constexpr std::string_view kInvalidPort            = "Invalid parameter: <http port> ";
inline constexpr std::string_view kTestMode               = "TestMode activated";
inline constexpr std::string_view kWrongUsage             = "wrong usage";
// _help joins this with the program name, the server and update synopses and kUsageOptions into
// one usage line. The heading and the -r and -l lines follow on lines of their own.
inline constexpr std::string_view kUsage                  = "usage: ";
inline constexpr std::string_view kServerSynopsis         = " -p <http port> [-d <database file>]";
inline constexpr std::string_view kUpdateSynopsis         = " | -u <to version identifier> -d <database file>";
inline constexpr std::string_view kUsageOptions           = " [options]";
inline constexpr std::string_view kOptionsHeading         = "options:";
inline constexpr std::string_view kOptionR                = "  -r              do not watch Lightroom";
inline constexpr std::string_view kOptionL                = "  -l <log path>   folder of the log files";

// Start-up
inline constexpr std::string_view kVersionPrefix          = "5.0.6.";
inline constexpr std::string_view kVersionLine            = " version ";
inline constexpr std::string_view kApiVersionLine         = "Tessiv API version ";
inline constexpr std::string_view kLogFolderFailed        = "Cannot create the log folder ";
inline constexpr std::string_view kNotAFolder             = "not a folder";
inline constexpr std::string_view kLogFilesFailed         = "Cannot write the log files ";
inline constexpr std::string_view kNoPermission           = "No permission to use the database folder or file ";
inline constexpr std::string_view kServerSchemaInvalid    = "Tessiv Search database schema invalid, tables missing: ";
inline constexpr std::string_view kStatusFileFailed       = "Failed to create status file: ";
inline constexpr std::string_view kStatusFileOpened       = "Opened status file: ";
inline constexpr std::string_view kPerformUpdate          = "Perform update to version ";
// Followed by the version text that was passed with -u.
inline constexpr std::string_view kUnknownVersion         = "unknown version to update to: ";
inline constexpr std::string_view kUpdateFailed           = " failed: ";
inline constexpr std::string_view kTranslated             = "Is running translated (wrong architecture \"x64\" / \"arm64\")";
inline constexpr std::string_view kOpenServerDatabase     = "Open Tessiv Search database: ";
inline constexpr std::string_view kServerDatabaseFailed   = "Unable to open Tessiv Search database ";
inline constexpr std::string_view kUnableToInitialize     = "Unable to initialize tessiv api";
inline constexpr std::string_view kStartWithoutApi        = "Start without Tessiv API";
inline constexpr std::string_view kInitializeLocalization = "Initialize localization";
inline constexpr std::string_view kStartHttpServer        = "Start HTTP server on port ";
inline constexpr std::string_view kHttpStartupFailed      = "Exception during startup of http server: ";
inline constexpr std::string_view kHttpListenFailed       = "Exception in httpServer::listen: ";
inline constexpr std::string_view kStartWorkers           = "Start ";
inline constexpr std::string_view kAllWorkersReady        = " workers ready";
inline constexpr std::string_view kSignalHandlerSet       = "Signal handler set";
inline constexpr std::string_view kSignalHandlerFailed    = "signal handler could no be set: ";
inline constexpr std::string_view kSignalInterrupted      = "signalHandler: signal received: Interrupted";
inline constexpr std::string_view kSignalQuit             = "signalHandler: signal received: quit";
inline constexpr std::string_view kSignalTerminate        = "signalHandler: signal received: terminate";
inline constexpr std::string_view kLightroomExited        = "Canceling due to exit of Lightroom";

// Shut-down
inline constexpr std::string_view kAskingThreads          = "Asking threads to end...";
inline constexpr std::string_view kCancelingNow           = "Canceling immediately...";
inline constexpr std::string_view kForceTermination       = "Force termination of worker threads";
inline constexpr std::string_view kWorkersFinished        = "All worker threads finished";
inline constexpr std::string_view kWaitForObserver        = "Wait for threadObserveLightroomProcess";
inline constexpr std::string_view kWaitForHttp            = "Wait for http server thread";
inline constexpr std::string_view kAllThreadsEnded        = "All threads terminated";
inline constexpr std::string_view kTerminateApi           = "Terminate Tessiv API...";
inline constexpr std::string_view kTerminateFailed        = "tessiv::api::terminate: ";
// The capitalised form starts the exit line in the info log. The lowercase form below starts the
// same line when it is also logged as an error.
inline constexpr std::string_view kInstanceAtPort         = "Instance at port ";
inline constexpr std::string_view kInstanceAtPortError    = "instance at port ";
// Both pieces wrap the start time in square brackets, and the exit code and its text follow.
inline constexpr std::string_view kStartedAt              = " started at [";
inline constexpr std::string_view kEndWithCode            = "] end with code ";

// Engine start
inline constexpr std::string_view kInitializeApi          = "Initialize Tessiv API";
// Printed after the application name, whether or not the start succeeded.
inline constexpr std::string_view kInitializeDone         = " ::qor::tessiv::api::initialize done";
// Together with kSeconds it surrounds the start time in seconds.
inline constexpr std::string_view kInitializedIn          = "Initialize Tessiv API done in ";
inline constexpr std::string_view kSeconds                = " sec";
// With kDuringInitialization it surrounds the decimal status code, and the row's detail follows.
inline constexpr std::string_view kApiError               = "Tessiv API error ";
inline constexpr std::string_view kDuringInitialization   = " during initialization of Tessiv API: ";
// Placed between the API prefix and the engine's description when a plug-in is not found.
inline constexpr std::string_view kPluginsFailed          = "Loading of plugins failed: ";
// Printed alone on standard output. On the error line it is followed by kApiErrorCode, the code
// and ")".
inline constexpr std::string_view kDatabaseErrorDetected  = "Detected database error during initialization of Tessiv API";
inline constexpr std::string_view kApiErrorCode           = " (API error code: ";
// From here on, each text except kSchemaInvalid, kMustBeUpdated and kUpdateFailedText is a full
// sentence used as both the error line and the output line. Those three follow the API prefix.
inline constexpr std::string_view kDatabaseBusy           = "Database is busy or locked during initialization of Tessiv API";
inline constexpr std::string_view kSchemaInvalid          = "Database schema invalid";
inline constexpr std::string_view kMustBeUpdated          = "Database has to be updated.";
inline constexpr std::string_view kUpdateFailedText       = "Database update failed: ";
inline constexpr std::string_view kFileNotFound           = "Database file not found during initialization of Tessiv API";
inline constexpr std::string_view kCannotOpen             = "Database can not be opened during initialization of Tessiv API";
inline constexpr std::string_view kReadOnly               = "Database can not be opened or can be opened in read mode only during initialization of Tessiv API";
inline constexpr std::string_view kFileReadWrite          = "Unable to read or write a file during initialization of Tessiv API";

// Offline update
inline constexpr std::string_view kCoreMlInitialize       = "database_update::updateToCoreML: api::initialize: ";
inline constexpr std::string_view kCoreMlRemove           = "database_update::updateToCoreML: api::removePlugins: ";
// clang-format on

}  // namespace qor::lrplugin::server::texts
