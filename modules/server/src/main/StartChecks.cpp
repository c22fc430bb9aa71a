/*
 * Checks, before the database is opened, whether permissions forbid the folder or any of its
 * database files, and returns the first refusal found. _refused asks faccessat with the effective
 * IDs and reports only EACCES or EPERM, so a missing path or any other error counts as no problem.
 */
#include "StartChecks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "qor/lrplugin/ServerConstants.hpp"

namespace qor::lrplugin::server {

namespace {

// "<path>: <reason>" when `path` exists and refuses `mode` for lack of
// permission.
std::optional<std::string> _refused(std::string const& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return std::nullopt;
  int const error = errno;
  if (error != EACCES && error != EPERM) return std::nullopt;
  return path + ": " + std::strerror(error);
}

}  // namespace

std::optional<std::string> databasePermissionProblem(std::string const& databaseFolder) {
  if (auto problem = _refused(databaseFolder, R_OK | W_OK | X_OK)) return problem;
  for (std::string const& file : {ENGINE_DATABASE_FILE, SERVER_DATABASE_FILE}) {
    // The plain name and its three companions are checked for each of the two files, eight paths
    // in this order.
    for (char const* companion : {"", "-wal", "-shm", "-journal"}) {
      if (auto problem = _refused(databaseFolder + "/" + file + companion, R_OK | W_OK)) {
        return problem;
      }
    }
  }
  return std::nullopt;
}

}  // namespace qor::lrplugin::server
