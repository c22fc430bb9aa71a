#pragma once

// Every text the server process writes on its own: command line, start-up,
// shut-down, engine start and offline update.

namespace qor::lrplugin::server::texts {

// clang-format off
// Command line
inline constexpr char kOptions[]              = "p:d:l:ru:as:";
inline constexpr char kUnknownOption[]        = "Unknown option: ";
inline constexpr char kMissingDatabase[]      = "Missing parameter: <database file>";
inline constexpr char kMissingLogPath[]       = "Missing parameter: <log path>. Assign default value '";
inline constexpr char kMissingPort[]          = "Missing parameter: <http port>";
inline constexpr char kInvalidPort[]          = "Invalid parameter: <http port> ";
inline constexpr char kTestMode[]             = "TestMode activated";
inline constexpr char kWrongUsage[]           = "wrong usage";
inline constexpr char kUsage[]                = "usage: ";
inline constexpr char kServerSynopsis[]       = " -p <http port> [-d <database file>]";
inline constexpr char kUpdateSynopsis[]       = " | -u <to version identifier> -d <database file>";
inline constexpr char kUsageOptions[]         = " [options]";
inline constexpr char kOptionsHeading[]       = "options:";
inline constexpr char kOptionR[]              = "  -r              do not watch Lightroom";
inline constexpr char kOptionL[]              = "  -l <log path>   folder of the log files";

// Start-up
inline constexpr char kVersionPrefix[]        = "5.0.6.";
inline constexpr char kVersionLine[]          = " version ";
inline constexpr char kApiVersionLine[]       = "Tessiv API version ";
inline constexpr char kLogFolderFailed[]      = "Cannot create the log folder ";
inline constexpr char kNotAFolder[]           = "not a folder";
inline constexpr char kLogFilesFailed[]       = "Cannot write the log files ";
inline constexpr char kNoPermission[]         = "No permission to use the database folder or file ";
inline constexpr char kServerSchemaInvalid[]  = "Tessiv Search database schema invalid, tables missing: ";
inline constexpr char kStatusFileFailed[]     = "Failed to create status file: ";
inline constexpr char kStatusFileOpened[]     = "Opened status file: ";
inline constexpr char kPerformUpdate[]        = "Perform update to version ";
inline constexpr char kUnknownVersion[]       = "unknown version to update to: ";
inline constexpr char kUpdateFailed[]         = " failed: ";
inline constexpr char kTranslated[]           = "Is running translated (wrong architecture \"x64\" / \"arm64\")";
inline constexpr char kOpenServerDatabase[]   = "Open Tessiv Search database: ";
inline constexpr char kServerDatabaseFailed[] = "Unable to open Tessiv Search database ";
inline constexpr char kUnableToInitialize[]   = "Unable to initialize tessiv api";
inline constexpr char kStartWithoutApi[]      = "Start without Tessiv API";
inline constexpr char kInitializeLocalization[] = "Initialize localization";
inline constexpr char kStartHttpServer[]      = "Start HTTP server on port ";
inline constexpr char kHttpStartupFailed[]    = "Exception during startup of http server: ";
inline constexpr char kHttpListenFailed[]     = "Exception in httpServer::listen: ";
inline constexpr char kStartWorkers[]         = "Start ";
inline constexpr char kAllWorkersReady[]      = " workers ready";
inline constexpr char kSignalHandlerSet[]     = "Signal handler set";
inline constexpr char kSignalHandlerFailed[]  = "signal handler could no be set: ";
inline constexpr char kSignalInterrupted[]    = "signalHandler: signal received: Interrupted";
inline constexpr char kSignalQuit[]           = "signalHandler: signal received: quit";
inline constexpr char kSignalTerminate[]      = "signalHandler: signal received: terminate";
inline constexpr char kLightroomExited[]      = "Canceling due to exit of Lightroom";

// Shut-down
inline constexpr char kAskingThreads[]        = "Asking threads to end...";
inline constexpr char kCancelingNow[]         = "Canceling immediately...";
inline constexpr char kForceTermination[]     = "Force termination of worker threads";
inline constexpr char kWorkersFinished[]      = "All worker threads finished";
inline constexpr char kWaitForObserver[]      = "Wait for threadObserveLightroomProcess";
inline constexpr char kWaitForHttp[]          = "Wait for http server thread";
inline constexpr char kAllThreadsEnded[]      = "All threads terminated";
inline constexpr char kTerminateApi[]         = "Terminate Tessiv API...";
inline constexpr char kTerminateFailed[]      = "tessiv::api::terminate: ";
inline constexpr char kInstanceAtPort[]       = "Instance at port ";
inline constexpr char kInstanceAtPortError[]  = "instance at port ";
inline constexpr char kStartedAt[]            = " started at [";
inline constexpr char kEndWithCode[]          = "] end with code ";

// Engine start
inline constexpr char kInitializeApi[]        = "Initialize Tessiv API";
inline constexpr char kInitializeDone[]       = " ::qor::tessiv::api::initialize done";
inline constexpr char kInitializedIn[]        = "Initialize Tessiv API done in ";
inline constexpr char kSeconds[]              = " sec";
inline constexpr char kApiError[]             = "Tessiv API error ";
inline constexpr char kDuringInitialization[] = " during initialization of Tessiv API: ";
inline constexpr char kPluginsFailed[]        = "Loading of plugins failed: ";
inline constexpr char kDatabaseErrorDetected[] = "Detected database error during initialization of Tessiv API";
inline constexpr char kApiErrorCode[]         = " (API error code: ";
inline constexpr char kDatabaseBusy[]         = "Database is busy or locked during initialization of Tessiv API";
inline constexpr char kSchemaInvalid[]        = "Database schema invalid";
inline constexpr char kMustBeUpdated[]        = "Database has to be updated.";
inline constexpr char kUpdateFailedText[]     = "Database update failed: ";
inline constexpr char kFileNotFound[]         = "Database file not found during initialization of Tessiv API";
inline constexpr char kCannotOpen[]           = "Database can not be opened during initialization of Tessiv API";
inline constexpr char kReadOnly[]             = "Database can not be opened or can be opened in read mode only during initialization of Tessiv API";
inline constexpr char kFileReadWrite[]        = "Unable to read or write a file during initialization of Tessiv API";

// Offline update
inline constexpr char kCoreMlInitialize[]     = "database_update::updateToCoreML: api::initialize: ";
inline constexpr char kCoreMlRemove[]         = "database_update::updateToCoreML: api::removePlugins: ";
// clang-format on

}  // namespace qor::lrplugin::server::texts
