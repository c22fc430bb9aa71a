#pragma once

// The file operations of the migration frame, on the database's own folder:
// the new file with a unique name, the backup made as a hard link, the swap by
// rename and the flushes that make each step last. Errors are TessivException
// 401 with the frame's texts.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace qor::tessiv::tools::detail {

// The new database file "<database>.migration-XXXXXX", created exclusively
// (never an existing file or link) and locked (flock) while this object
// lives, so that another run tells it from the leftover of a killed one.
// Unless moved, the destructor removes it with SQLite's files and the backup
// being made beside it.
class TemporaryDatabase {
 public:
  explicit TemporaryDatabase(std::filesystem::path const& database);
  ~TemporaryDatabase();
  TemporaryDatabase(TemporaryDatabase const&) = delete;
  TemporaryDatabase& operator=(TemporaryDatabase const&) = delete;

  std::string const& path() const { return path_; }
  // Where the backup is made before it is renamed over the backup path.
  std::string stagingPath() const;

  // Gives the file the old database's permissions and flushes it to disk.
  void finish(mode_t mode);
  // Renames the file over `database` (atomically replacing it).
  void moveTo(std::string const& database);

 private:
  std::string path_;
  int descriptor_ = -1;
  bool moved_ = false;
};

// Removes the new files, with SQLite's files and backups being made, that
// killed runs left beside the database: every one whose lock no live run
// holds. A folder that cannot be read is left alone.
void removeLeftovers(std::filesystem::path const& database);

// Throws 401 "still open elsewhere" when SQLite's "-wal" or "-journal" lies
// beside the closed database: another connection has it open.
void refuseWhileOpen(std::string const& database);

// The permission bits of the file (0644 when it cannot be read).
mode_t permissionsOf(std::string const& path);

// Leaves at `backup` what `database` holds now: a hard link of it (a copy
// where the file system refuses links) made at `staging`, then renamed over
// whatever `backup` holds. `database` itself is not touched. `staged` runs
// between the two.
void backUp(std::string const& database, std::string const& backup, std::string const& staging,
            std::function<int(char const*, char const*)> const& link,
            std::function<void()> const& staged);

// Flushes the folder's entries (new names and renames) to disk.
void syncFolder(std::filesystem::path const& folder);

}  // namespace qor::tessiv::tools::detail
