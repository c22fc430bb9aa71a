// search-backend as a process in a folder of its own: command line, status
// file, log, signals, the host watch, the engine's first start and the
// offline updates.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "ChildProcess.hpp"
#include "HttpClient.hpp"
#include "WireFrames.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/lrplugin/engine/EngineCalls.hpp"
#include "qor/testing/Pinned.hpp"
#include "qor/testing/RawDb.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::lrplugin::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string const kProgram = QOR_SEARCH_BACKEND;
// Where the engine finds its plug-ins and data ("./").
std::string const kProgramFolder = fs::path(QOR_SEARCH_BACKEND).parent_path().string();

std::vector<std::string> _lines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The permission bits of `path`, in octal.
std::string _mode(std::string const& path) {
  std::ostringstream octal;
  octal << std::oct << static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
  return octal.str();
}

// How often the threads of process `pid` have given up their CPU so far:
// each wake-up of a sleeping thread ends in one.
long _contextSwitches(pid_t pid) {
  long switches = 0;
  fs::path const tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ignored;
  for (auto const& task : fs::directory_iterator(tasks, ignored)) {
    std::istringstream lines(readFile((task.path() / "status").string()));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("ctxt_switches:") != std::string::npos) {
        switches += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  return switches;
}

class ServerProcessTest : public ::testing::Test {
 protected:
  // The server reads its data (the text-prompt translator) from "data" in its
  // working folder, as the installed program finds it beside itself.
  ServerProcessTest() {
    fs::create_directory_symlink(fs::path(kProgramFolder) / "data", folder.path() / "data");
  }
  std::string path(std::string const& name) const { return folder.file(name); }
  std::string log() const { return readFile(path("tessiv_search_backend_0.log")); }
  std::string status() const { return readFile(path("status.txt")); }
  std::unique_ptr<ChildProcess> start(std::vector<std::string> const& arguments,
                                      std::vector<std::string> const& environment = {},
                                      std::string const& where = "",
                                      std::optional<uid_t> user = std::nullopt) {
    return std::make_unique<ChildProcess>(kProgram, arguments,
                                          where.empty() ? folder.path().string() : where,
                                          path("server"), environment, user);
  }
  // Runs to its end; the exit code, -1 after 60 s.
  int run(std::vector<std::string> const& arguments) {
    auto const process = start(arguments);
    last = process->err();
    int const code = process->wait(60s);
    last = process->err();
    return code;
  }
  std::string const allReady =
      "All " + std::to_string(numberOfWorkers(independent::usableProcessors())) + " workers ready";

  qor::testing::TempFolder folder{"server-process"};
  std::string last;
};

TEST_F(ServerProcessTest, StartsServesAndEndsOnSigterm) {
  std::uint16_t const port = freePort();
  auto const server =
      start({"-p", std::to_string(port), "-l", ".", "-r", "-s", "status.txt", "-d", "db"});
  ASSERT_TRUE(awaitText(path("tessiv_search_backend_0.log"), allReady, 20s)) << log();

  Reply const version = post(port, "\\x1f07");
  EXPECT_EQ(version.status, 200);
  EXPECT_EQ(version.body, "\\x1701040000000000000000000000");
  EXPECT_EQ(roundTrip(port, request("GET", "127.0.0.1", "")).status, 501);

  // Idle, it sleeps: no thread looks at the status word, the signals or the
  // connections' time limits now and then (they woke 15 times a second).
  long const before = _contextSwitches(server->pid());
  std::this_thread::sleep_for(2s);
  EXPECT_LE(_contextSwitches(server->pid()) - before, 6);

  server->signal(SIGTERM);
  EXPECT_EQ(server->wait(20s), 143);
  std::vector<std::string> const lines = _lines(status());
  ASSERT_EQ(lines.size(), 2u) << status();
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("^5\\.0\\.6\\.[0-9a-f]{8}$"))) << lines[0];
  EXPECT_EQ(lines[1], "143");

  std::string const text = log();
  std::uint32_t const hc = independent::usableProcessors();
  for (std::string const& expected : std::vector<std::string>{
           "- " + std::string(79, '-') + "\n", "- Tessiv Search version " + lines[0] + "\n",
           "- Tessiv API version 1.6589\n", "- Opened status file: \"status.txt\"\n",
           "- Start without Tessiv API\n", "- Start HTTP server on port " + std::to_string(port),
           "- Start " + std::to_string(numberOfWorkers(hc) - 2) + " + 2 workers\n",
           "- Signal handler set\n", "- signalHandler: signal received: terminate\n",
           "- Canceling immediately...\n", "- All threads terminated\n",
           "- Instance at port " + std::to_string(port) + " started at [",
           "end with code 143 (received signal terminate)\n"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_EQ(text.find("instance at port"), std::string::npos) << text;
  // Without -a the server database is not opened.
  EXPECT_FALSE(fs::exists(path("db/" + SERVER_DATABASE_FILE)));
  EXPECT_NE(server->out().find("Start without Tessiv API"), std::string::npos);
}

// Pinned to one core of eight (taskset, a container's CPU set), the server
// counted the machine's eight and ran 7 + 2 workers and seven analysis
// threads.
TEST_F(ServerProcessTest, PinnedToOneCoreItRunsTheThreadsOfOne) {
  std::unique_ptr<ChildProcess> server;
  {
    // The child inherits the mask of the thread that starts it.
    qor::testing::Pinned const pinned({qor::testing::allowedCpus().back()});
    server = start({"-p", std::to_string(freePort()), "-l", ".", "-r", "-s", "status.txt"});
  }
  ASSERT_TRUE(awaitText(path("tessiv_search_backend_0.log"), "All 3 workers ready", 20s)) << log();
  EXPECT_NE(log().find("- Start 1 + 2 workers\n"), std::string::npos) << log();
  server->signal(SIGTERM);
  EXPECT_EQ(server->wait(20s), 143);
}

TEST_F(ServerProcessTest, SigintEndsWith130AndAnErrorLine) {
  auto const server =
      start({"-p", std::to_string(freePort()), "-l", ".", "-r", "-s", "status.txt"});
  ASSERT_TRUE(awaitText(path("tessiv_search_backend_0.log"), allReady, 20s)) << log();
  server->signal(SIGINT);
  EXPECT_EQ(server->wait(20s), 130);
  EXPECT_EQ(_lines(status()).back(), "130");
  EXPECT_NE(log().find("] instance at port "), std::string::npos) << log();
  EXPECT_NE(log().find("end with code 130 (received signal interrrupt)"), std::string::npos);
}

struct CommandLineCase {
  std::vector<std::string> arguments;
  int exitCode;
  // in standard error ("err") or the log ("log")
  std::string where;
  std::string text;
  // the lines of the status file, empty when there is none
  std::size_t statusLines;
};

TEST_F(ServerProcessTest, BadCommandLines) {
  // clang-format off
  std::vector<CommandLineCase> const cases = {
    {{"-l", ".", "-s", "status.txt"},                      11, "err", "Missing parameter: <http port>\nwrong usage\n\nusage: " + kProgram + " -p <http port>", 0},
    {{"-p", "http", "-l", ".", "-s", "status.txt"},        11, "err", "wrong usage",                            0},
    {{"-u", "2.0", "-l", ".", "-s", "status.txt"},         11, "err", "Missing parameter: <database file>",     0},
    {{"-p", "1", "-l", "."},                               19, "log", "] Failed to create status file: \"\"",   0},
    {{"-p", "1", "-l", ".", "-s", "no/such/status.txt"},   19, "log", "] Failed to create status file: \"no/such/status.txt\"", 0},
    {{"-u", "9.9", "-d", ".", "-l", ".", "-s", "status.txt"}, 11, "log", "] unknown version to update to: 9.9", 1},
    // port 0 and 65536 (0 in 16 bits) bound a random port
    {{"-p", "0", "-l", ".", "-s", "status.txt"},           11, "err", "Invalid parameter: <http port> \"0\"", 0},
    {{"-p", "65536", "-l", ".", "-s", "status.txt"},       11, "err", "Invalid parameter: <http port> \"65536\"", 0},
    // a log folder that cannot be made: every log line was lost silently
    {{"-p", "1", "-l", "status.txt/logs", "-s", "status.txt"}, 19, "err", "Cannot create the log folder \"status.txt/logs\": ", 1},
  };
  // clang-format on
  for (CommandLineCase const& c : cases) {
    fs::remove(path("status.txt"));
    fs::remove(path("tessiv_search_backend_0.log"));
    EXPECT_EQ(run(c.arguments), c.exitCode) << c.text;
    std::string const where = c.where == "err" ? last : log();
    EXPECT_NE(where.find(c.text), std::string::npos) << c.text << "\n---\n" << where;
    EXPECT_EQ(fs::exists(path("status.txt")), c.statusLines > 0) << c.text;
    if (c.statusLines > 0) {
      EXPECT_EQ(_lines(status()).size(), c.statusLines) << c.text;
    }
  }
}

// A missing log folder disabled every log line without a word: it is made.
TEST_F(ServerProcessTest, AMissingLogFolderIsMade) {
  EXPECT_EQ(run({"-p", "1", "-l", "new/logs", "-s", "no/such/status.txt"}), 19);
  EXPECT_NE(readFile(path("new/logs/tessiv_search_backend_0.log"))
                .find("] Failed to create status file: \"no/such/status.txt\""),
            std::string::npos);
}

// Permission problems at start ended with 12 "internal error" or 23
// "database can not open", and a log folder the server could not write in
// let it run without a single log line. A root runner has every permission,
// so the server runs as another user there.
TEST_F(ServerProcessTest, PermissionProblemsAtStartEndWith19) {
  std::optional<uid_t> const user =
      ::geteuid() == 0 ? std::optional<uid_t>(65534) : std::optional<uid_t>();
  struct Case {
    char const* name;
    char const* closed;  // made inaccessible, inside the case's folder
    fs::perms left;
  };
  std::vector<Case> const cases = {
      {"database folder closed", "db", fs::perms::none},
      {"database folder read-only", "db", fs::perms::owner_read | fs::perms::owner_exec},
      {"server database unreadable", "db/tessiv_search.db", fs::perms::none},
      {"server database read-only", "db/tessiv_search.db", fs::perms::owner_read},
      {"engine database unreadable", "db/backend.db", fs::perms::none},
      {"write-ahead log unreadable", "db/backend.db-wal", fs::perms::none},
      {"log folder read-only", "logs", fs::perms::owner_read | fs::perms::owner_exec},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case const& c = cases[i];
    SCOPED_TRACE(c.name);
    fs::path const here = folder.path() / ("case" + std::to_string(i));
    fs::create_directories(here / "db");
    fs::create_directories(here / "logs");
    for (char const* file : {"tessiv_search.db", "backend.db", "backend.db-wal"}) {
      qor::testing::writeFile((here / "db" / file).string(), "");
    }
    if (user) {
      for (auto const& entry : fs::recursive_directory_iterator(here)) {
        ASSERT_EQ(::chown(entry.path().c_str(), *user, *user), 0);
      }
      ASSERT_EQ(::chown(here.c_str(), *user, *user), 0);
    }
    fs::permissions(here / c.closed, c.left);
    auto const server =
        start({"-p", std::to_string(freePort()), "-l", (here / "logs").string(), "-r", "-a", "-d",
               (here / "db").string(), "-s", (here / "status.txt").string()},
              {}, here.string(), user);
    int const code = server->wait(60s);
    if (code == 126) GTEST_SKIP() << "cannot run as user " << *user << " here";
    EXPECT_EQ(code, 19) << server->err();
    std::string const said =
        readFile((here / "logs" / "tessiv_search_backend_0.log").string()) + server->err();
    EXPECT_NE(said.find(c.closed == std::string("logs") ? "Cannot write the log files"
                                                        : "No permission to use the database"),
              std::string::npos)
        << said;
    fs::permissions(here / c.closed, fs::perms::owner_all);
  }
}

// An empty "tessiv_search.db" opened as an empty database and every culling
// request then failed on it; a file without the server's tables is refused
// at start as damaged, and left as it was.
TEST_F(ServerProcessTest, AServerDatabaseWithoutItsTablesIsRefusedAtStart) {
  struct Case {
    char const* name;
    char const* schema;
    char const* missing;
  };
  for (Case const& c :
       {Case{"empty file", "",
             "update_steps, culling_collections, culling_clusters, "
             "culling_collections_photos_relation, culling_clusters_photos_relation"},
        Case{"other tables", "CREATE TABLE other (x INTEGER);",
             "update_steps, culling_collections, culling_clusters, "
             "culling_collections_photos_relation, culling_clusters_photos_relation"},
        Case{"one table lost",
             "CREATE TABLE update_steps (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
             "CREATE TABLE culling_collections (id INTEGER PRIMARY KEY, name TEXT, configuration "
             "TEXT);"
             "CREATE TABLE culling_clusters (id INTEGER PRIMARY KEY);"
             "CREATE TABLE culling_clusters_photos_relation (id INTEGER PRIMARY KEY);",
             "culling_collections_photos_relation"}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path("db"));
    fs::create_directory(path("db"));
    std::string const file = path("db/" + SERVER_DATABASE_FILE);
    qor::testing::writeFile(file, "");
    if (*c.schema != '\0') qor::testing::RawDb(file).exec(c.schema);
    std::string const tables = "SELECT name FROM sqlite_master ORDER BY name";
    std::vector<std::string> const before = qor::testing::RawDb(file).rows(tables);
    auto const server = start({"-p", std::to_string(freePort()), "-l", ".", "-r", "-a", "-d",
                               path("db"), "-s", "status.txt"});
    EXPECT_EQ(server->wait(60s), 14) << log();
    EXPECT_NE(log().find("Tessiv Search database schema invalid, tables missing: \"" + file +
                         "\": " + c.missing + "\n"),
              std::string::npos)
        << log();
    EXPECT_EQ(qor::testing::RawDb(file).rows(tables), before);
    EXPECT_FALSE(fs::exists(path("db/" + ENGINE_DATABASE_FILE))) << "the engine was started";
  }
}

// An offline update ran with the termination signals blocked, so Ctrl-C
// could not stop it. The update here waits for a lock the test holds.
TEST_F(ServerProcessTest, AnOfflineUpdateEndsOnAnInterrupt) {
  std::string const database = path(ENGINE_DATABASE_FILE);
  ASSERT_EQ(engine::createMissingEngineDatabase(database).code, engine::StatusCodes::SUCCESS);
  qor::testing::RawDb holder(database);
  holder.exec("BEGIN EXCLUSIVE;");
  auto const update = start({"-u", "coreml", "-d", folder.path().string(), "-l",
                             folder.path().string(), "-s", path("status.txt")},
                            {}, kProgramFolder);
  ASSERT_TRUE(
      awaitText(path("tessiv_search_backend_0.log"), "Perform update to version coreml", 30s))
      << log();
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(update->running()) << log();
  update->signal(SIGINT);
  EXPECT_EQ(update->wait(10s), 128 + SIGINT) << log();
  holder.exec("ROLLBACK;");
}

TEST_F(ServerProcessTest, APortInUseEndsWith13) {
  int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  std::string const port = std::to_string(ntohs(address.sin_port));
  EXPECT_EQ(run({"-p", port, "-l", ".", "-r", "-s", "status.txt"}), 13);
  ::close(fd);
  EXPECT_EQ(_lines(status()).back(), "13");
  EXPECT_NE(log().find("Exception during startup of http server: "), std::string::npos) << log();
  EXPECT_NE(log().find("end with code 13 (port busy)"), std::string::npos);
}

// First run: the plug-in starts the server with -a on a folder that holds
// no database yet. Regression: the start aborted instead. And every file it
// made there (databases, their WAL and shared-memory files, logs, the status
// file) was readable by every local user, as was the log folder it made: the
// files name the user's photos, their tags and face descriptors.
TEST_F(ServerProcessTest, StartsTheEngineOnAFreshFolder) {
  fs::create_directory(path("db"));
  std::string const logs = path("logs/server");
  mode_t const umask = ::umask(022);
  auto const server = start({"-p", std::to_string(freePort()), "-l", logs, "-r", "-a", "-d",
                             path("db"), "-s", path("status.txt")},
                            {}, kProgramFolder);
  ::umask(umask);
  // The program folder serves the trained networks when the build has them:
  // the first start of a test program compiles them into an empty cache, which
  // took over a minute with the whole suite running beside it.
  std::string const logFile = logs + "/tessiv_search_backend_0.log";
  ASSERT_TRUE(awaitText(logFile, allReady, 300s)) << readFile(logFile) << server->out();
  std::vector<std::string> made = {path("status.txt"), path("logs"), logs};
  for (std::string const& folder : {path("db"), logs}) {
    for (auto const& entry : fs::directory_iterator(folder)) made.push_back(entry.path().string());
  }
  std::string const db = path("db/");
  for (std::string const& expected :
       {db + "backend.db", db + "backend.db-wal", db + "backend.db-shm", db + "tessiv_search.db",
        db + "tessiv_search.db-wal", db + "tessiv_search.db-shm", logs + "/tessiv_api_0.log"}) {
    EXPECT_NE(std::find(made.begin(), made.end(), expected), made.end()) << expected;
  }
  for (std::string const& file : made) {
    EXPECT_EQ(_mode(file), fs::is_directory(file) ? "700" : "600") << file;
  }
  qor::testing::RawDb engine(path("db/" + ENGINE_DATABASE_FILE));
  EXPECT_EQ(engine.value("SELECT count(*) FROM sqlite_master WHERE name = 'images'"), "1");
  qor::testing::RawDb own(path("db/" + SERVER_DATABASE_FILE));
  EXPECT_NE(own.value("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "0");
  EXPECT_NE(readFile(logFile).find("Initialize Tessiv API done in "), std::string::npos);
  server->signal(SIGTERM);
  EXPECT_EQ(server->wait(30s), 143);
  EXPECT_NE(readFile(logFile).find("Terminate Tessiv API..."), std::string::npos)
      << readFile(logFile);
}

// Started without -a, the server starts the engine on a ReinitializeApi
// request; that start did not log which roles run trained networks and which
// placeholders, as a start with -a does. It runs in the tests' plug-in
// folder, whose manifest names every role a placeholder.
TEST_F(ServerProcessTest, AnEngineStartedOnRequestNamesTheServedNetworks) {
  fs::create_directory(path("db"));
  std::uint16_t const port = freePort();
  auto const server = start({"-p", std::to_string(port), "-l", folder.path().string(), "-r", "-d",
                             path("db"), "-s", path("status.txt")},
                            {}, QOR_TEST_PLUGIN_FOLDER);
  ASSERT_TRUE(awaitText(path("tessiv_search_backend_0.log"), allReady, 20s)) << log();
  std::string const line = "- Trained networks: none; placeholders: face detection, ";
  EXPECT_EQ(log().find(line), std::string::npos) << "no engine started yet\n" << log();

  Answer const started = decodeAnswer(post(port, Request(25).body()));
  EXPECT_TRUE(started.frame && started.type == 12) << started.http << " " << started.body;
  EXPECT_NE(log().find(line), std::string::npos) << log();
  EXPECT_NE(log().find("Initialize Tessiv API done in "), std::string::npos) << log();
  server->signal(SIGTERM);
  EXPECT_EQ(server->wait(30s), 143);
}

// Regression: the host was a plain "sleep", so any other sleeping process on
// the machine kept the server waiting; the host's name is now unique.
// Without -r and outside test mode the server ends (status 3, code 0) once
// the host application is gone; the host is named by TESSIV_HOST_PROCESS.
TEST_F(ServerProcessTest, EndsWhenTheHostApplicationIsGone) {
  std::string const hostName = "tessiv-host-" + std::to_string(::getpid());
  fs::copy_file("/bin/sleep", path(hostName));
  fs::permissions(path(hostName), fs::perms::owner_all);
  ChildProcess host(path(hostName), {"60"}, folder.path().string(), path("host"));
  auto const watched = start({"-p", std::to_string(freePort()), "-l", ".", "-s", "status.txt"},
                             {"TESSIV_HOST_PROCESS=" + hostName});
  ASSERT_TRUE(awaitText(path("tessiv_search_backend_0.log"), allReady, 20s)) << log();
  // The server looks for its host every 2 s: it must outlive a look.
  EXPECT_EQ(watched->wait(3s), -1);
  host.signal(SIGKILL);
  host.wait(5s);
  EXPECT_EQ(watched->wait(10s), 0);
  EXPECT_NE(log().find("- Canceling due to exit of Lightroom\n"), std::string::npos) << log();
  EXPECT_EQ(_lines(status()).back(), "0");
}

// The fixtures of the database updater's tests.
void _makeDatabase(std::string const& path, std::vector<std::string> const& scripts,
                   std::string const& more = "") {
  qor::testing::RawDb db(path);
  db.exec("PRAGMA journal_mode=WAL;");
  for (std::string const& script : scripts) {
    db.exec(readFile(std::string(QOR_UPDATER_FIXTURES) + "/" + script));
  }
  if (!more.empty()) db.exec(more);
}

TEST_F(ServerProcessTest, OfflineUpdatesRunTheUpdater) {
  std::string const database = path(ENGINE_DATABASE_FILE);
  std::vector<std::string> const update = {"-d",        folder.path().string(), "-l", ".", "-s",
                                           "status.txt"};
  auto const runUpdate = [&](std::string const& version) {
    std::vector<std::string> arguments = {"-u", version};
    arguments.insert(arguments.end(), update.begin(), update.end());
    return run(arguments);
  };

  // 1.2.6 on the layout with "name" columns: both renames.
  _makeDatabase(database, {"plugin-relations-layout.sql"});
  EXPECT_EQ(runUpdate("1.2.6"), 0) << log();
  {
    qor::testing::RawDb db(database);
    EXPECT_EQ(db.value("SELECT count(*) FROM plugins WHERE name IN ('PortraitTagger', "
                       "'SceneContentTagger')"),
              "2");
  }
  // The update mode writes no exit line.
  EXPECT_EQ(_lines(status()).size(), 1u);
  fs::remove(database);

  // 2.0 on the pre-regions file: the new layout, the old file kept beside it.
  _makeDatabase(database, {"pre-regions-schema.sql", "pre-regions.sql"});
  EXPECT_EQ(runUpdate("2.0"), 0) << log();
  {
    qor::testing::RawDb db(database);
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'regions'"), "1");
    qor::testing::RawDb old(database + ".old");
    EXPECT_EQ(old.value("SELECT count(*) FROM sqlite_master WHERE name = 'segmentations'"), "1");
  }
  fs::remove(database);
  fs::remove(database + ".old");

  // 2.0 fails on a pre-regions file without the relation table: the
  // updater's text, code 12, the file untouched.
  _makeDatabase(database, {"pre-regions-schema.sql", "pre-regions.sql"},
                "DROP TABLE annotations_plugins_relations;");
  std::string const before = readFile(database);
  EXPECT_EQ(runUpdate("2.0"), 12);
  EXPECT_NE(log().find("] Perform update to version 2.0 failed: DatabaseUpdater: "),
            std::string::npos)
      << log();
  EXPECT_NE(log().find("no such table: main.annotations_plugins_relations"), std::string::npos);
  EXPECT_EQ(readFile(database), before);
  EXPECT_FALSE(fs::exists(database + ".old"));
  // After 1.2.6 it migrates.
  EXPECT_EQ(runUpdate("1.2.6"), 0) << log();
  EXPECT_EQ(runUpdate("2.0"), 0) << log();
  EXPECT_TRUE(fs::exists(database + ".old"));
  {
    qor::testing::RawDb db(database);
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'segmentations'"), "0");
  }
  fs::remove(database);
  fs::remove(database + ".old");

  // An up-to-date file is left as it is; the updater's line reaches the
  // engine's log.
  ASSERT_EQ(engine::createMissingEngineDatabase(database).code, engine::StatusCodes::SUCCESS);
  EXPECT_EQ(runUpdate("2.0"), 0) << log();
  EXPECT_FALSE(fs::exists(database + ".old"));
  EXPECT_NE(readFile(path("tessiv_api_0.log"))
                .find("migrateToRegionsUpdate: Table \"segmentations\" does not exist. Database "
                      "seems to be already updated."),
            std::string::npos)
      << readFile(path("tessiv_api_0.log"));

  // No file: the updater's 208, code 12, nothing made.
  fs::remove(database);
  EXPECT_EQ(runUpdate("1.2.6"), 12);
  EXPECT_FALSE(fs::exists(database));
}

}  // namespace
}  // namespace qor::lrplugin::testing
