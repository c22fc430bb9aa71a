#include "qor/independent/DatabaseFiles.hpp"

#include <filesystem>
#include <system_error>

namespace qor::independent {

namespace fs = std::filesystem;

namespace {

// SQLite's own limit on the links it follows when it opens a file.
constexpr int kMaxLinks = 100;

// `path` absolute, with every existing part resolved and, where the last part
// is a link to nothing yet, that link followed.
fs::path _resolved(fs::path path) {
  std::error_code error;
  fs::path const absolute = fs::absolute(path, error);
  if (!error) path = absolute;
  for (int links = 0; links < kMaxLinks; ++links) {
    fs::path const canonical = fs::weakly_canonical(path, error);
    if (error) return path.lexically_normal();
    if (!fs::is_symlink(fs::symlink_status(canonical, error))) return canonical;
    fs::path const pointee = fs::read_symlink(canonical, error);
    if (error) return canonical;
    path = canonical.parent_path() / pointee;
  }
  return path.lexically_normal();
}

}  // namespace

bool isLiveDatabaseFile(std::string const& database, std::string const& target) {
  fs::path const resolvedTarget = _resolved(target);
  for (char const* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path const live(database + suffix);
    std::error_code notBoth;
    if (fs::equivalent(target, live, notBoth) || _resolved(live) == resolvedTarget) return true;
  }
  return false;
}

}  // namespace qor::independent
