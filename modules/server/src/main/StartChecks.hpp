#pragma once

// What the server checks of its folders and files before it opens them, so
// that a start that cannot work ends with the code that names the cause.

#include <optional>
#include <string>

namespace qor::lrplugin::server {

// The first of the database folder and the database files in it (the
// engine's and the server's, with the companions SQLite keeps beside them)
// that this process may not use for lack of permission: the folder must be
// readable, writable and searchable, each file that exists readable and
// writable. The path and the system's reason ("<path>: <reason>"); nothing
// when every one is usable or the folder does not exist (a missing file is
// another failure, reported where the file is opened).
std::optional<std::string> databasePermissionProblem(std::string const& databaseFolder);

}  // namespace qor::lrplugin::server
