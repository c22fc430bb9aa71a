#pragma once

// The services of the desktop the server runs beside: keeping the machine
// awake while photos are analysed, and finding the host application
// (Lightroom Classic). This system has no power-management or window
// service to call: keeping awake only logs and hands out ids, and the host is
// sought in the process table (/proc). The functions keep no state but the
// id counter and may be called from any thread.

#include <sys/types.h>
#include <string>
#include <string_view>
#include <utility>

namespace qor::lrplugin::utility::system_utility {

// The environment variable that names the host process instead of the three
// Lightroom matchers: a process whose executable or first argument has that
// file name.
inline constexpr char HOST_PROCESS_VARIABLE[] = "TESSIV_HOST_PROCESS";

// Hands out the next assertion id (1, 2, ...) in `assertionId`, logs it and
// returns true.
bool beginPreventSleep(unsigned int& assertionId);
// Logs the end of the assertion.
void endPreventSleep(unsigned int const& assertionId);

// (false, "unable to get grandparent process id") when the host does not
// run; otherwise (false, "Failed to activate all windows"): no window can be
// brought to the front here.
std::pair<bool, std::string> bringLightroomToForeground();

// True when no host process is found.
bool hasExitedLightroomProcess();

// What the process table says of one process.
struct ProcessNames {
  // The file name of /proc/<pid>/exe ("" when it cannot be read).
  std::string executable;
  // The file name of the first argument.
  std::string firstArgument;
  // The whole command line, arguments joined by spaces, in lower case.
  std::string commandLine;
};

// Whether a process is the host: with `hostName` not empty, its executable
// or first argument is named so; otherwise (a) the executable is named
// "Lightroom Classic", else (b) the command line holds "lightroomclassic",
// else (c) the first argument is named "Adobe Lightroom Classic".
bool isHostProcess(ProcessNames const& names, std::string_view hostName);

// The lowest process id that isHostProcess accepts (with the name of
// HOST_PROCESS_VARIABLE), 0 when there is none.
pid_t findHostProcessId();

}  // namespace qor::lrplugin::utility::system_utility
