/*
 * Finds the host application's process by scanning the numeric entries of /proc and matching each
 * process's executable link, first argument and lowercased command line against either a name from
 * an environment variable or built-in names. The lowest matching process id other than this
 * process's own wins, and 0 means none was found, which also counts as the host having exited. The
 * keep-awake functions hand out increasing ids from an atomic counter and log them.
 */
#include "qor/lrplugin/utility/SystemUtility.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ServerLog.hpp"

namespace qor::lrplugin::utility::system_utility {

namespace {

namespace fs = std::filesystem;

constexpr char kScope[] = "systemUtility";
constexpr char kLocalizedName[] = "Lightroom Classic";
constexpr char kBundleFragment[] = "lightroomclassic";
constexpr char kExecutableName[] = "Adobe Lightroom Classic";

std::atomic<unsigned int> _lastAssertionId{0};

std::string _fileName(std::string const& path) {
  std::string::size_type const slash = path.find_last_of('/');
  // "/usr/bin/app" gives "app"; a string without a slash is returned whole, and one ending in a
  // slash gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

ProcessNames _namesOf(fs::path const& folder) {
  ProcessNames names;
  std::error_code error;
  fs::path const executable = fs::read_symlink(folder / "exe", error);
  // When the link cannot be read, for example for another user's process, the executable name
  // stays empty and cannot match a non-empty name.
  if (!error) names.executable = executable.filename().string();

  std::ifstream file(folder / "cmdline", std::ios::binary);
  std::string const raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // /proc cmdline separates arguments with NUL bytes: "/opt/bin/app\0--x\0" gives the first
  // argument "app", and an unreadable file gives all names empty.
  names.firstArgument = _fileName(raw.substr(0, raw.find('\0')));
  names.commandLine = raw;
  while (!names.commandLine.empty() && names.commandLine.back() == '\0') {
    names.commandLine.pop_back();
  }
  for (char& c : names.commandLine) {
    // The same example becomes "/opt/bin/app --x": trailing NULs are dropped, inner ones become
    // spaces, and lowercasing makes the built-in fragment match regardless of case.
    c = c == '\0' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return names;
}

}  // namespace

bool beginPreventSleep(unsigned int& assertionId) {
  try {
    // Ids start at 1 and 0 is written on failure, so 0 marks no assertion.
    assertionId = ++_lastAssertionId;
    detail::logInfo("beginPreventSleep: keep-awake assertion " + std::to_string(assertionId));
    return true;
  } catch (std::exception const& e) {
    detail::logError(kScope, "beginPreventSleep", __LINE__, "beginPreventSleep failed: ", e.what());
    assertionId = 0;
    return false;
  }
}

void endPreventSleep(unsigned int const& assertionId) {
  try {
    detail::logInfo("endPreventSleep: keep-awake assertion " + std::to_string(assertionId));
  } catch (std::exception const& e) {
    detail::logError(kScope, "endPreventSleep", __LINE__, "endPreventSleep failed: ", e.what());
  }
}

bool isHostProcess(ProcessNames const& names, std::string_view hostName) {
  // A configured host name must equal the executable or the first argument exactly; the built-in
  // names are then not tried.
  if (!hostName.empty()) return names.executable == hostName || names.firstArgument == hostName;
  return names.executable == kLocalizedName ||
         names.commandLine.find(kBundleFragment) != std::string::npos ||
         names.firstArgument == kExecutableName;
}

pid_t findHostProcessId() {
  char const* const variable = std::getenv(HOST_PROCESS_VARIABLE);
  std::string_view const hostName = variable != nullptr ? variable : "";
  std::vector<pid_t> ids;
  std::error_code error;
  // An iteration error ends the scan but keeps the ids gathered so far.
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    std::string const name = it->path().filename().string();
    if (!name.empty() && std::all_of(name.begin(), name.end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
      ids.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  // Sorting makes the lowest matching id win when several processes match.
  std::sort(ids.begin(), ids.end());
  pid_t const self = ::getpid();
  for (pid_t const id : ids) {
    // Skips this process so it never matches its own entry.
    if (id == self) continue;
    if (isHostProcess(_namesOf(fs::path("/proc") / std::to_string(id)), hostName)) return id;
  }
  return 0;
}

bool hasExitedLightroomProcess() { return findHostProcessId() == 0; }

std::pair<bool, std::string> bringLightroomToForeground() {
  if (findHostProcessId() == 0) return {false, "unable to get grandparent process id"};
  return {false, "Failed to activate all windows"};
}

}  // namespace qor::lrplugin::utility::system_utility
