// The parts of the server process that need no running server: the command
// line, exit codes and texts, the engine's start and its failure table, the
// first-run engine database, the desktop services, the handler tables and
// the start of the workers.

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.hpp"
#include "EngineStart.hpp"
#include "FakeHandlers.hpp"
#include "LogCapture.hpp"
#include "Parameters.hpp"
#include "ProcessExit.hpp"
#include "ServerProcess.hpp"
#include "qor/independent/OptionScanner.hpp"
#include "qor/lrplugin/engine/EngineCalls.hpp"
#include "qor/lrplugin/request_handling/ResponseWriter.hpp"
#include "qor/lrplugin/request_handling/request_handler/ServerHandlerTables.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"
#include "qor/lrplugin/utility/SystemUtility.hpp"
#include "qor/testing/Eventually.hpp"
#include "qor/testing/RawDb.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::lrplugin::server {
namespace {

namespace fs = std::filesystem;
using engine::EngineStatus;
using engine::StatusCodes;

// ---- command line ----------------------------------------------------------

struct Parsed {
  bool ok;
  Parameters parameters;
  std::string out;
  std::string err;
};

// Prepends a program name as argv[0] and builds a null-terminated argv of pointers into the
// by-value words. It then captures stdout and stderr around _getProgramParameters, so each test
// can compare the exact texts the parser prints.
Parsed _parse(std::vector<std::string> words) {
  // The scanner starts reading at index 1, so the first word has to be a program name or the first
  // real option would be skipped.
  words.insert(words.begin(), "search-backend");
  std::vector<char*> argv;
  // The pointers point into words, which is not resized after this loop, so they stay valid until
  // the parse returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The option scanner keeps its position in a shared index between calls; without setting it back
  // to 1, a second _parse in the same test would begin past the options of its new argv.
  qor::independent::getOptionIndex() = 1;
  Parsed parsed{};
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The count includes the inserted program name but not the trailing null pointer.
  parsed.ok = _getProgramParameters(static_cast<int>(words.size()), argv.data(), parsed.parameters);
  parsed.out = ::testing::internal::GetCapturedStdout();
  parsed.err = ::testing::internal::GetCapturedStderr();
  return parsed;
}

TEST(ParametersTest, ReadsEveryOption) {
  // Every option in one call: -r clears observeLightroom, -a sets openDatabase, and with -l given
  // nothing is printed to stdout and test mode stays off.
  Parsed const all = _parse({"-p", "8080", "-d", "/db", "-l", "/logs", "-r", "-a", "-s", "/s.txt"});
  ASSERT_TRUE(all.ok) << all.err;
  EXPECT_EQ(all.parameters.port, 8080);
  EXPECT_EQ(all.parameters.databasePath, "/db");
  EXPECT_EQ(all.parameters.logPath, "/logs");
  EXPECT_FALSE(all.parameters.observeLightroom);
  EXPECT_TRUE(all.parameters.openDatabase);
  EXPECT_EQ(all.parameters.statusFile, "/s.txt");
  EXPECT_FALSE(all.parameters.testMode);
  EXPECT_FALSE(all.parameters.update);
  EXPECT_EQ(all.out, "");

  // The update form needs -d rather than -p. A missing -l still succeeds, gets "." and announces
  // that default on stdout, but here it does not switch on test mode.
  Parsed const update = _parse({"-u", "2.0", "-d", "/db"});
  ASSERT_TRUE(update.ok);
  EXPECT_TRUE(update.parameters.update);
  EXPECT_EQ(update.parameters.updateVersion, "2.0");
  EXPECT_EQ(update.out, "Missing parameter: <log path>. Assign default value '.'\n");
}

TEST(ParametersTest, PortsAreReadAsStoiReadsThem) {
  // Trailing letters after the digits are accepted, so "8080abc" gives port 8080.
  EXPECT_EQ(_parse({"-p", "8080abc", "-l", "."}).parameters.port, 8080);
  // Ports outside 1-65535 bound a random port (65536 is 0 in 16 bits).
  for (char const* port : {"0", "65536", "70000", "-1"}) {
    Parsed const outside = _parse({"-p", port, "-l", "."});
    EXPECT_FALSE(outside.ok) << port;
    EXPECT_EQ(outside.err, std::string("Invalid parameter: <http port> \"") + port + "\"\n");
  }
  // The upper bound of the range is inclusive.
  EXPECT_EQ(_parse({"-p", "65535", "-l", "."}).parameters.port, 65535);
  // A word with no leading digits is reported as an invalid port instead of ending the process.
  Parsed const word = _parse({"-p", "abc", "-l", "."});
  EXPECT_FALSE(word.ok);
  EXPECT_EQ(word.err, "Invalid parameter: <http port> \"abc\"\n");
  // A number beyond the int range is rejected as well.
  EXPECT_FALSE(_parse({"-p", "99999999999", "-l", "."}).ok);
}

TEST(ParametersTest, TestModeWithoutLogPath) {
  // With only a port, the log path defaults to "." and test mode is switched on, and both are
  // announced on stdout in that order.
  Parsed const parsed = _parse({"-p", "1"});
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.parameters.logPath, ".");
  EXPECT_TRUE(parsed.parameters.testMode);
  EXPECT_EQ(parsed.out,
            "Missing parameter: <log path>. Assign default value '.'\nTestMode activated\n");
}

TEST(ParametersTest, BadUsage) {
  // Without -u a port is required.
  Parsed const noPort = _parse({"-l", "."});
  EXPECT_FALSE(noPort.ok);
  EXPECT_EQ(noPort.err, "Missing parameter: <http port>\n");
  // The update form fails without a database file even when a log path is given.
  Parsed const noDatabase = _parse({"-u", "2.0", "-l", "."});
  EXPECT_FALSE(noDatabase.ok);
  EXPECT_EQ(noDatabase.err, "Missing parameter: <database file>\n");
  // An unknown option is reported on stderr but does not make the parse fail, and the remaining
  // options are still read; find is used because stderr may hold more text.
  Parsed const unknown = _parse({"-x", "-p", "1", "-l", "."});
  EXPECT_TRUE(unknown.ok);
  EXPECT_NE(unknown.err.find("Unknown option: 63\n"), std::string::npos) << unknown.err;
}

TEST(ParametersTest, Usage) {
  ::testing::internal::CaptureStderr();
  // The usage text goes to stderr and starts with the program name it is given.
  _help("prog");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\nusage: prog -p <http port> [-d <database file>] | -u <to version identifier> -d "
            "<database file> [options]\noptions:\n  -r              do not watch Lightroom\n  -l "
            "<log path>   folder of the log files\n");
}

// ---- exit ------------------------------------------------------------------

TEST(ProcessExitTest, ExitTexts) {
  // clang-format off
  struct Row { int code; std::string text; bool errorLine; };
  // Each exit code maps to a suffix for the exit line and to whether that line is logged as an
  // error. Code 25 and the unlisted 99 get no suffix but still count as errors, and of the three
  // signal codes only 130 counts as an error.
  std::vector<Row> const rows = {
    {  0, " (ok)",                             false},
    { 11, " (bad parameters)",                 true},
    { 12, " (internal error)",                 true},
    { 13, " (port busy)",                      false},
    { 14, " (database damaged)",               true},
    { 15, " (OS shutdown, restart or logoff)", false},
    { 17, " (database version mismatch)",      true},
    { 18, " (fatal database version mismatch)", true},
    { 19, " (filesystem permission)",          true},
    { 21, " (database not found)",             true},
    { 22, " (out of Memory)",                  true},
    { 23, " (database can not open)",          true},
    { 25, "",                                  true},
    {130, " (received signal interrrupt)",     true},
    {131, " (received signal quit)",           false},
    {143, " (received signal terminate)",      false},
    { 99, "",                                  true},
  };
  // clang-format on
  for (Row const& row : rows) {
    // exitText returns both the suffix and the error flag in one record.
    EXPECT_EQ(exitText(row.code).text, row.text) << row.code;
    EXPECT_EQ(exitText(row.code).errorLine, row.errorLine) << row.code;
  }
}

TEST(ProcessExitTest, ExitCodesOfStatusWordsAndDatabaseFailures) {
  // Status words map to exit codes: 2 and 3 give 0, 4 gives 15, 14 and the three signal codes pass
  // through unchanged, and other words such as 5, 11 and 13 fall to 12.
  std::vector<std::pair<int, int>> const statuses = {{2, 0},     {3, 0},     {4, 15},    {14, 14},
                                                     {130, 130}, {131, 131}, {143, 143}, {11, 12},
                                                     {5, 12},    {13, 12}};
  for (auto const& [status, code] : statuses) EXPECT_EQ(exitCodeOfStatus(status), code) << status;
  using database::DatabaseErrorCode;
  // Database failures map to exit codes; busy shares 23 with can-not-open, while protected and
  // unknown both fall to the internal-error code 12.
  std::vector<std::pair<DatabaseErrorCode, int>> const failures = {
      {DatabaseErrorCode::DATABASE_NOT_FOUND, 21},
      {DatabaseErrorCode::DATABASE_CAN_NOT_OPEN, 23},
      {DatabaseErrorCode::DATABASE_BUSY, 23},
      {DatabaseErrorCode::DATABASE_DAMAGED, 14},
      {DatabaseErrorCode::DATABASE_OPENED_READONLY, 25},
      {DatabaseErrorCode::FILE_IO, 19},
      {DatabaseErrorCode::UNKNOWN, 12},
      {DatabaseErrorCode::DATABASE_PROTECTED, 12}};
  for (auto const& [failure, code] : failures) {
    EXPECT_EQ(exitCodeOfDatabaseError(failure), code) << static_cast<int>(failure);
  }
}

TEST(ProcessExitTest, ExitLineAndStatusFile) {
  qor::testing::TempFolder folder;
  testing::LogCapture errors;
  std::string const statusFile = folder.file("status.txt");
  // The status file already holds one line; the exit code is appended on a line of its own after
  // it.
  std::ofstream(statusFile) << "5.0.6.00000000\n";
  // The arguments are the exit code, the status file, the port and the start time as text, and the
  // last two appear in the logged line.
  _printExitMessage(21, statusFile, 4711, "2024-01-02 03:04:05");
  EXPECT_EQ(testing::readFile(statusFile), "5.0.6.00000000\n21\n");
  // The logged line ends with the suffix exitText gives for 21.
  EXPECT_TRUE(
      errors.has("instance at port 4711 started at [2024-01-02 03:04:05] end with code 21 "
                 "(database not found)"))
      << errors.text();
  errors.clear();
  // A status file in a folder that does not exist produces no error line for exit code 0, whose
  // row is not an error.
  _printExitMessage(0, folder.file("missing/status.txt"), 1, "t");
  EXPECT_EQ(errors.text(), "");
}

TEST(ProcessExitTest, VersionText) {
  // The version is a fixed three-part prefix followed by eight lowercase hexadecimal digits.
  EXPECT_TRUE(std::regex_match(versionText(), std::regex("^5\\.0\\.6\\.[0-9a-f]{8}$")))
      << versionText();
}

// ---- engine start ----------------------------------------------------------

struct FailureRow {
  // Raw engine status number; it is cast to StatusCodes, so numbers without a named value can be
  // tested too.
  std::uint32_t code;
  std::string description;
  int exitCode;
  std::string errorText;
  // Empty means the text written to stdout is the same as errorText.
  std::string outputText;
};

// The engine's status and description decide the exit code and texts. For code 1 the description
// alone picks 22 or 12. Codes 202, 203 and 210 share exit code 14 and a shorter stdout text
// without the number, and an unlisted code such as 100 gets the generic text with the description.
TEST(EngineStartTest, FailureTable) {
  // clang-format off
  std::vector<FailureRow> const rows = {
    {1,   "IntelNeuralNetWrapper: Cannot get memory!", 22, "Tessiv API error 1 during initialization of Tessiv API: IntelNeuralNetWrapper: Cannot get memory!", ""},
    {1,   "IntelNeuralNetWrapper: can't alloc 5",      22, "Tessiv API error 1 during initialization of Tessiv API: IntelNeuralNetWrapper: can't alloc 5", ""},
    {1,   "other",                                     12, "Tessiv API error 1 during initialization of Tessiv API: other", ""},
    {115, "x.so",                                      12, "Tessiv API error 115 during initialization of Tessiv API: Loading of plugins failed: x.so", ""},
    {202, "",                                          14, "Detected database error during initialization of Tessiv API (API error code: 202)", "Detected database error during initialization of Tessiv API"},
    {203, "",                                          14, "Detected database error during initialization of Tessiv API (API error code: 203)", "Detected database error during initialization of Tessiv API"},
    {210, "",                                          14, "Detected database error during initialization of Tessiv API (API error code: 210)", "Detected database error during initialization of Tessiv API"},
    {204, "",                                          23, "Database is busy or locked during initialization of Tessiv API", ""},
    {205, "",                                          18, "Tessiv API error 205 during initialization of Tessiv API: Database schema invalid", ""},
    {206, "",                                          17, "Tessiv API error 206 during initialization of Tessiv API: Database has to be updated.", ""},
    {207, "step",                                      12, "Tessiv API error 207 during initialization of Tessiv API: Database update failed: step", ""},
    {208, "",                                          21, "Database file not found during initialization of Tessiv API", ""},
    {209, "",                                          23, "Database can not be opened during initialization of Tessiv API", ""},
    {211, "",                                          25, "Database can not be opened or can be opened in read mode only during initialization of Tessiv API", ""},
    {401, "",                                          19, "Unable to read or write a file during initialization of Tessiv API", ""},
    {100, "bad setting",                               12, "Tessiv API error 100 during initialization of Tessiv API: bad setting", ""},
  };
  // clang-format on
  for (FailureRow const& row : rows) {
    EngineStartFailure const failure =
        engineStartFailure({static_cast<StatusCodes>(row.code), row.description});
    EXPECT_EQ(failure.exitCode, row.exitCode) << row.code;
    EXPECT_EQ(failure.errorText, row.errorText) << row.code;
    // Only the rows that give an outputText expect stdout to differ from the error text.
    EXPECT_EQ(failure.outputText, row.outputText.empty() ? row.errorText : row.outputText)
        << row.code;
  }
}

// initializeTessivApi takes the engine's initialise call as a callable, so the test can see the
// settings it builds and choose the status that comes back.
TEST(EngineStartTest, StartsWithTheServersSettingsAndReports) {
  Parameters parameters;
  parameters.databasePath = "/data";
  parameters.logPath = "/logs";
  qor::tessiv::api::InitializationData seen;
  testing::LogCapture errors;
  ::testing::internal::CaptureStdout();
  // A default-constructed status counts as success and gives 0.
  int const started = initializeTessivApi(parameters, [&](auto const& data) {
    seen = data;
    return EngineStatus{};
  });
  std::string const out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(started, 0);
  // The database name is databasePath joined with "backend.db", the log file is logPath joined
  // with a fixed name, and plugins and libraries are looked up in the current folder.
  EXPECT_EQ(seen.databaseHostAddress, "localhost");
  EXPECT_EQ(seen.databaseTcpPort, 65536u);
  EXPECT_EQ(seen.databaseName, "/data/backend.db");
  EXPECT_TRUE(seen.performAutomaticDatabaseUpdates);
  EXPECT_EQ(seen.logFilename, "/logs/tessiv_api");
  EXPECT_EQ(seen.pluginPath, "./");
  EXPECT_EQ(seen.sharedLibrariesPath, "./");
  // Stdout carries a start line, a done line and the time taken in seconds.
  EXPECT_TRUE(std::regex_match(out, std::regex("Initialize Tessiv API\nTessiv Search "
                                               "::qor::tessiv::api::initialize done\nInitialize "
                                               "Tessiv API done in [0-9.]+ sec\n")))
      << out;

  ::testing::internal::CaptureStdout();
  // A DATABASE_NEEDS_UPDATE status gives exit code 17, and its text goes to both stdout and the
  // error log, matching the row for 206 in the failure table.
  int const failed = initializeTessivApi(parameters, [](auto const&) {
    return EngineStatus{StatusCodes::DATABASE_NEEDS_UPDATE, ""};
  });
  std::string const failedOut = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(failed, 17);
  EXPECT_NE(failedOut.find("Tessiv API error 206 during initialization of Tessiv API: Database "
                           "has to be updated.\n"),
            std::string::npos);
  EXPECT_TRUE(
      errors.has("Tessiv API error 206 during initialization of Tessiv API: Database has "
                 "to be updated."))
      << errors.text();
}

// First run: a missing engine database is made with the full schema; what
// exists at the path is never touched.
TEST(EngineStartTest, MakesOnlyAMissingEngineDatabase) {
  qor::testing::TempFolder folder;
  std::string const fresh = folder.file("backend.db");
  // A path with nothing at it gets a database that already holds the images table.
  EXPECT_EQ(engine::createMissingEngineDatabase(fresh).code, StatusCodes::SUCCESS);
  {
    // The block closes the raw connection before the other paths are tried.
    qor::testing::RawDb db(fresh);
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'images'"), "1");
  }
  std::string const other = folder.file("other.db");
  // A file that exists but is not a database is left byte for byte unchanged, and success is still
  // reported.
  std::ofstream(other) << "not a database";
  EXPECT_EQ(engine::createMissingEngineDatabase(other).code, StatusCodes::SUCCESS);
  EXPECT_EQ(testing::readFile(other), "not a database");
  std::string const dangling = folder.file("link.db");
  // A dangling symbolic link counts as something at the path: success is reported and its target
  // is not created.
  fs::create_symlink(folder.file("target.db"), dangling);
  EXPECT_EQ(engine::createMissingEngineDatabase(dangling).code, StatusCodes::SUCCESS);
  EXPECT_FALSE(fs::exists(folder.file("target.db")));
  // When the parent folder is missing, the file is not created and DATABASE_FILE_MISSING is
  // returned.
  EXPECT_EQ(engine::createMissingEngineDatabase(folder.file("none/backend.db")).code,
            StatusCodes::DATABASE_FILE_MISSING);
}

// ---- desktop services ------------------------------------------------------

// Nothing at start said which analysis roles run trained networks and which
// placeholders; the line reads the manifest the build writes beside them.
TEST(EngineStartTest, NamesTrainedAndPlaceholderNetworksFromTheManifest) {
  qor::testing::TempFolder folder;
  struct ManifestCase {
    char const* text;  // nullptr: no file
    std::string line;
  };
  // One file path is reused by every case.
  std::string const file = folder.file("networks.txt");
  // The fallback line names the manifest path it looked for.
  std::string const unknown = "Trained networks: not known (no manifest at " + file + ")";
  // clang-format off
  ManifestCase const cases[] = {
      {"trained: face detection, age\nplaceholder: appeal, eyes\n",
       "Trained networks: face detection, age; placeholders: appeal, eyes"},
      {"# written by the build\nplaceholder: appeal\ntrained: none\n",
       "Trained networks: none; placeholders: appeal"},
      {"trained: face detection\n", unknown},
      {nullptr,                      unknown},
  };
  // clang-format on
  for (ManifestCase const& c : cases) {
    // Removed before each case so a file written by an earlier case can never be read in the
    // no-file case.
    fs::remove(file);
    if (c.text != nullptr) std::ofstream(file) << c.text;
    // The "trained:" and "placeholder:" lines may come in either order and "#" lines are skipped,
    // but both lines are needed, since a file with only one gives the fallback.
    EXPECT_EQ(engine::servedNetworksLine(file), c.line) << (c.text ? c.text : "no file");
  }
}

// With an empty host name, the fixed application name is matched case-sensitively on the
// executable. Under wine it is matched on the first argument or the command line, while a shell
// that merely mentions it does not match. A non-empty host name is matched on the executable or
// the first argument, and the fixed name then no longer matches.
TEST(SystemUtilityTest, HostMatchers) {
  using utility::system_utility::isHostProcess;
  using utility::system_utility::ProcessNames;
  // clang-format off
  struct Row { ProcessNames names; std::string host; bool matches; };
  std::vector<Row> const rows = {
    {{"Lightroom Classic", "x", "x"},                                  "", true},
    {{"lightroom classic", "x", "x"},                                  "", false},
    {{"wine", "x", "/opt/adobe/lightroomclassic/lr.exe"},              "", true},
    {{"wine", "Adobe Lightroom Classic", "x"},                         "", true},
    {{"Adobe Lightroom Classic", "x", "x"},                            "", false},
    {{"bash", "bash", "bash -c lightroom"},                            "", false},
    {{"sleep", "sleep", "sleep 60"},                                   "sleep", true},
    {{"x", "sleep", "sleep 60"},                                       "sleep", true},
    {{"Lightroom Classic", "x", "x"},                                  "sleep", false},
  };
  // clang-format on
  for (Row const& row : rows) {
    // The three names and the host are printed so a failing row can be found.
    EXPECT_EQ(isHostProcess(row.names, row.host), row.matches)
        << row.names.executable << " / " << row.names.firstArgument << " / "
        << row.names.commandLine << " / " << row.host;
  }
}

// The host's name comes from an environment variable. Before any process of that name runs, the
// exit check reports true and bringing the host forward fails at the grandparent lookup. Once a
// process of that name appears, the check turns false and the failure moves on to the window step.
TEST(SystemUtilityTest, FindsTheHostInTheProcessTable) {
  namespace system = utility::system_utility;
  qor::testing::TempFolder folder;
  // The process id makes the name unique, so another run of this test cannot be taken for the
  // host.
  std::string const name = "qor-host-" + std::to_string(::getpid());
  ::setenv(system::HOST_PROCESS_VARIABLE, name.c_str(), 1);
  EXPECT_TRUE(system::hasExitedLightroomProcess());
  EXPECT_EQ(system::bringLightroomToForeground(),
            std::make_pair(false, std::string("unable to get grandparent process id")));
  // A copy is used so the process table shows the executable under the host's name.
  fs::copy_file("/bin/sleep", folder.file(name));
  // owner_all includes the owner's execute bit, which the copy needs in order to run.
  fs::permissions(folder.file(name), fs::perms::owner_all);
  {
    testing::ChildProcess host(folder.file(name), {"30"}, folder.path().string(),
                               folder.file("host"));
    // Polled for up to two seconds, since the child shows up in the process table only some time
    // after it is started.
    EXPECT_TRUE(qor::testing::eventually([] { return !system::hasExitedLightroomProcess(); },
                                         std::chrono::seconds(2)));
    EXPECT_EQ(system::bringLightroomToForeground(),
              std::make_pair(false, std::string("Failed to activate all windows")));
  }
  ::unsetenv(system::HOST_PROCESS_VARIABLE);
}

// Each call writes a positive id through its argument, and a later call gives a larger id than an
// earlier one.
TEST(SystemUtilityTest, KeepAwakeHandsOutIncreasingIds) {
  namespace system = utility::system_utility;
  unsigned int first = 0;
  unsigned int second = 0;
  EXPECT_TRUE(system::beginPreventSleep(first));
  EXPECT_TRUE(system::beginPreventSleep(second));
  EXPECT_GT(first, 0u);
  EXPECT_GT(second, first);
  system::endPreventSleep(first);
}

// ---- handler tables --------------------------------------------------------

TEST(HandlerTablesTest, EveryRequestTypeHasOneRowInOneSet) {
  using request_handling::request_handler::serverHandlerTables;
  // One list of control rows, one of general rows, and the request types answered at once.
  auto const& tables = serverHandlerTables();
  std::set<int> parsed;
// The request list macro calls the given macro once per request type with five arguments; only the
// type number is collected.
#define QOR_COLLECT_TYPE_(type, Class, name, priority, parse) parsed.insert(type);
  QOR_LRPLUGIN_REQUEST_TYPES(QOR_COLLECT_TYPE_)
#undef QOR_COLLECT_TYPE_
  std::set<int> control;
  std::set<int> all;
  std::set<std::string> names;
  for (auto const& row : tables.control) control.insert(row.type);
  // Across both tables each type and each class name may appear only once, and rfind at position 0
  // tests that every class name starts with RequestHandler.
  for (auto const* table : {&tables.control, &tables.general}) {
    for (auto const& row : *table) {
      EXPECT_TRUE(all.insert(row.type).second) << int(row.type);
      EXPECT_TRUE(names.insert(row.className).second) << row.className;
      EXPECT_EQ(row.className.rfind("RequestHandler", 0), 0u) << row.className;
    }
  }
  // Cancelling a task is served beside the status and shutdown requests, so
  // that it never waits behind the long requests it is meant to stop.
  EXPECT_EQ(control, (std::set<int>{6, 7, 10, 25, 36, 50, 52, 53, 64}));
  // Every parsed type has a handler row, and no row serves a type that cannot be parsed.
  EXPECT_EQ(all, parsed);
  // 44 general rows plus the 9 control rows give 53 distinct types.
  EXPECT_EQ(tables.general.size(), 44u);
  // Answered by the HTTP threads: only control requests that neither wait
  // nor reach the engine or the queue.
  EXPECT_EQ(std::set<int>(tables.answeredAtOnce.begin(), tables.answeredAtOnce.end()),
            (std::set<int>{6, 7, 50}));
}

// What the HTTP thread answers itself is what a control worker answers, from
// the same row: the same frame and the same effect on the status word.
TEST(HandlerTablesTest, EachTypeAnsweredAtOnceGetsTheControlWorkersAnswer) {
  using namespace request_handling;
  auto const& tables = request_handler::serverHandlerTables();
  struct Case {
    std::function<std::shared_ptr<BaseRequest>()> make;
    // Status word expected after the answer: 2 after a shutdown, and 0, unchanged, otherwise.
    int statusAfter;
  };
  std::vector<Case> const cases = {
      {[] { return std::make_shared<ShutdownRequest>(); }, 2},
      {[] { return std::make_shared<GetStatusRequest>(); }, 0},
      {[] { return std::make_shared<IsTranslatedRequest>(); }, 0},
  };
  // Collects the types tried so the end can check that the cases cover exactly the
  // answered-at-once list.
  std::set<int> covered;
  for (Case const& c : cases) {
    std::shared_ptr<BaseRequest> const request = c.make();
    SCOPED_TRACE(int(request->getRequestType()));
    covered.insert(request->getRequestType());
    // The flag set, so that an answer of the zeroed record would differ.
    testing::WorkerCrew queued;
    testing::WorkerCrew direct;
    // Both crews get the same flag and a single control worker with no general worker, so the two
    // paths start from equal state.
    for (testing::WorkerCrew* crew : {&queued, &direct}) {
      crew->resources.handlerStatus->setIsTranslated(true);
      crew->start(tables, /*control=*/1, /*general=*/0);
    }
    // The queued path goes through the request queue and a control worker.
    std::shared_ptr<BaseResponse> const fromWorker = queued.responseTo(queued.queue(request));
    ASSERT_NE(fromWorker, nullptr);
    // The direct path answers from the same tables over the second crew's own resources.
    AtOnceAnswers const answers(direct.resources, tables);
    std::unique_ptr<BaseResponse> atOnce;
    // Polled because an answer at once is held back until every worker has initialised.
    ASSERT_TRUE(
        qor::testing::eventually([&] { return (atOnce = answers.answer(*request)) != nullptr; }));
    // Frames are compared as serialised bytes.
    EXPECT_EQ(ResponseWriter::writeResponse(*atOnce), ResponseWriter::writeResponse(*fromWorker));
    // The direct answer never puts the request on the queue.
    EXPECT_EQ(direct.resources.requests->size(), 0u);
    for (testing::WorkerCrew* crew : {&queued, &direct}) {
      // Polled because a shutdown may change the status word only after its answer.
      EXPECT_TRUE(qor::testing::eventually([&] { return crew->status() == c.statusAfter; }));
    }
  }
  // A type added to answeredAtOnce without a case here makes this check fail.
  EXPECT_EQ(covered, std::set<int>(tables.answeredAtOnce.begin(), tables.answeredAtOnce.end()));
}

// ---- start of the workers ----------------------------------------------------

// The workers were made and started one by one, and the gate that holds
// every answer back until all have initialised compared the workers
// initialised with those made so far: once the first two had initialised,
// GetStatus answered 0 and a Shutdown was carried out while the last worker
// was still being made or initialising. The last worker here initialises
// only when the test opens its gate.
TEST(StartWorkersTest, NothingIsAnsweredBeforeTheLastWorkerHasInitialised) {
  using namespace request_handling;
  using namespace std::chrono_literals;
  // Holds the last worker's initialisation until the test opens it.
  testing::Gate lastInitialization;
  testing::WorkerCrew crew;
  std::vector<std::shared_ptr<Worker>> workers;
  std::vector<std::thread> threads;
  // The workers end, also when an expectation failed on the way.
  struct Ending {
    testing::WorkerCrew& crew;
    testing::Gate& gate;
    std::vector<std::shared_ptr<Worker>>& workers;
    std::vector<std::thread>& threads;
    // Opens the gate so the last worker can finish initialising, sets status 2 if nothing has set
    // it yet so the workers leave, and then waits for their threads. The object is declared after
    // the vectors and the crew, so it is destroyed before them and its references stay valid.
    ~Ending() {
      gate.open();
      if (crew.status() == 0) crew.setStatus(2);
      _waitForThreads(workers, threads, /*timeoutMilliseconds=*/-1);
    }
  } const ending{crew, lastInitialization, workers, threads};

  // As the shutdown handler does, the status word changes after the answer.
  auto const shutDown = [resources = crew.resources](BaseRequest const& request) {
    // The answer is returned at once, and the status word is written 100 ms later from a detached
    // thread that holds its own copy of the resources.
    std::thread([resources] {
      std::this_thread::sleep_for(100ms);
      writeStatus(resources, 2);
    }).detach();
    return testing::okay(request);
  };
  // Two control rows, types 6 and 7, no general row yet, and only type 7 answered at once.
  HandlerTables tables{
      {testing::fakeRow(6, shutDown), testing::fakeRow(7)}, {}, /*answeredAtOnce=*/{7}};
  AtOnceAnswers const atOnce(crew.resources, tables);
  // Set inside the general row's factory, which runs while the last worker is being made.
  bool answeredWhileTheLastWasMade = false;
  // The general worker, the last, is made after both control workers'
  // threads have started; its row looks for an answer at once for a while
  // before it makes its handler.
  tables.general.push_back(
      {9, "FakeHandler9",
       [&](HandlerContext const&) -> std::unique_ptr<request_handler::IRequestHandler> {
         // For 200 ms it tries to get an answer at once and records whether one came. The handler
         // it then returns blocks its initialisation on the gate.
         answeredWhileTheLastWasMade = qor::testing::eventually(
             [&] { return atOnce.answer(GetStatusRequest()) != nullptr; }, 200ms);
         return std::make_unique<testing::FakeHandler>(9, testing::okay, [&] {
           lastInitialization.wait();
           return 0;
         });
       }});

  // Three workers are started; the general one, the last, blocks in its initialisation.
  _startWorkers(crew.resources, tables, workers, threads, /*count=*/3);
  // No answer came while the last worker was being made.
  EXPECT_FALSE(answeredWhileTheLastWasMade);
  // Waits until one thread is blocked in the gate, that is, the last worker is inside its
  // initialisation.
  ASSERT_TRUE(lastInitialization.awaitWaiting(1));
  std::uint32_t const status = crew.queue(std::make_shared<GetStatusRequest>());
  std::uint32_t const shutdown = crew.queue(std::make_shared<ShutdownRequest>());
  // While that worker waits, neither queued request is answered, nothing is answered at once, and
  // the status word stays 0, so the shutdown has not run.
  EXPECT_EQ(crew.responseTo(status, 200ms), nullptr);
  EXPECT_EQ(crew.responseTo(shutdown, 50ms), nullptr);
  EXPECT_EQ(atOnce.answer(GetStatusRequest()), nullptr);
  EXPECT_EQ(crew.status(), 0);

  lastInitialization.open();
  // Once the gate opens, both queued requests are answered with code 0, and the shutdown's delayed
  // write then sets the status word to 2.
  EXPECT_EQ(testing::codeOf(crew.responseTo(status)), 0u);
  EXPECT_EQ(testing::codeOf(crew.responseTo(shutdown)), 0u);
  EXPECT_TRUE(qor::testing::eventually([&] { return crew.status() == 2; }));
}

}  // namespace
}  // namespace qor::lrplugin::server
