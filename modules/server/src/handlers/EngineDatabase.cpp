#include <filesystem>
#include <system_error>

#include "qor/lrplugin/engine/EngineCalls.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"

namespace qor::lrplugin::engine {

EngineStatus createMissingEngineDatabase(std::string const& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A dangling link counts as existing too: SQLite would create its target.
  // When the look itself fails, the engine's start reports the file.
  fs::file_status const status = fs::symlink_status(path, error);
  if (status.type() != fs::file_type::not_found) return {};
  fs::path const folder = fs::path(path).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, error)) {
    return {StatusCodes::DATABASE_FILE_MISSING, "Database folder not found: " + folder.string()};
  }
  switch (qor::tessiv::utility::sqliteCreate(path, /*quiet=*/true)) {
    case qor::tessiv::utility::kSqliteCreateDone:
      return {};
    case qor::tessiv::utility::kSqliteCreateCannotOpen:
      return {StatusCodes::DATABASE_CANNOT_OPEN, "Database file can not be created: " + path};
    default:
      return {StatusCodes::UNSPECIFIED_ERROR, "Database schema can not be written: " + path};
  }
}

}  // namespace qor::lrplugin::engine
