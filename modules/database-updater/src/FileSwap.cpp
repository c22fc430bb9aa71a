#include "FileSwap.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "UpdaterTexts.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::tools::detail {

namespace fs = std::filesystem;
using error_handling::StatusCodes;
using error_handling::TessivException;

namespace {

std::string _str(std::string_view text) { return std::string(text); }

[[noreturn]] void _fail(std::string_view text, std::string const& detail) {
  throw TessivException(StatusCodes::DATABASE_IO_ERROR, _str(text) + detail);
}

std::string _reason(int error) { return ": " + std::string(std::strerror(error)); }

fs::path _folderOf(fs::path const& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Closes a descriptor on every exit.
struct Descriptor {
  int value = -1;
  explicit Descriptor(int fd) : value(fd) {}
  ~Descriptor() {
    if (value >= 0) ::close(value);
  }
  Descriptor(Descriptor const&) = delete;
  Descriptor& operator=(Descriptor const&) = delete;
};

// Removes the new file `base` with every file named after it.
void _removeFamily(std::string const& base) {
  for (auto const suffix : texts::kTemporarySuffixes) {
    std::error_code ignored;
    fs::remove(base + _str(suffix), ignored);
  }
}

// "<database>.migration-" + six letters or digits, when `name` is one of the
// migration's file names; else empty.
std::string _temporaryBase(std::string const& name, std::string const& prefix) {
  std::size_t const length = prefix.size() + texts::kTemporaryRandom.size();
  if (name.size() < length || name.compare(0, prefix.size(), prefix) != 0) return {};
  for (std::size_t i = prefix.size(); i < length; ++i) {
    char const c = name[i];
    bool const plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!plain) return {};
  }
  std::string_view const suffix = std::string_view(name).substr(length);
  for (auto const known : texts::kTemporarySuffixes) {
    if (suffix == known) return name.substr(0, length);
  }
  return {};
}

// Errors of link(2) that say the file system makes no hard links here.
bool _linksRefused(int error) {
  return error == EPERM || error == EMLINK || error == EXDEV || error == ENOSYS ||
         error == EOPNOTSUPP || error == ENOTSUP;
}

// Copies `from` into the new file `to` (never an existing one) with the same
// permissions, flushed to disk. Returns false, leaving `to` removed, on
// failure.
bool _copyFile(std::string const& from, std::string const& to) {
  Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.value < 0) return false;
  Descriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (target.value < 0) return false;
  std::vector<char> buffer(1 << 20);
  bool ok = true;
  for (;;) {
    ssize_t const got = ::read(source.value, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < got;) {
      ssize_t const put =
          ::write(target.value, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      if (ok) done += put;
    }
    if (!ok) break;
  }
  ok = ok && ::fchmod(target.value, permissionsOf(from)) == 0 && ::fsync(target.value) == 0;
  if (!ok) {
    std::error_code ignored;
    fs::remove(to, ignored);
  }
  return ok;
}

}  // namespace

TemporaryDatabase::TemporaryDatabase(fs::path const& database) {
  std::string const name =
      database.string() + _str(texts::kTemporaryInfix) + _str(texts::kTemporaryRandom);
  std::string pattern = name;
  descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor_ < 0) _fail(texts::kTemporaryFailed, name + _reason(errno));
  path_ = pattern;
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    int const error = errno;
    _removeFamily(path_);
    ::close(descriptor_);
    _fail(texts::kTemporaryFailed, path_ + _reason(error));
  }
}

TemporaryDatabase::~TemporaryDatabase() {
  // Removed before the lock goes, so that no other run finds it unlocked.
  if (!moved_) _removeFamily(path_);
  ::close(descriptor_);
}

std::string TemporaryDatabase::stagingPath() const {
  return path_ + _str(texts::kBackupStagingSuffix);
}

void TemporaryDatabase::finish(mode_t mode) {
  if (::fchmod(descriptor_, mode) != 0 || ::fsync(descriptor_) != 0) {
    _fail(texts::kSyncFailed, path_ + _reason(errno));
  }
}

void TemporaryDatabase::moveTo(std::string const& database) {
  if (::rename(path_.c_str(), database.c_str()) != 0) {
    _fail(texts::kMoveFailed, texts::fromTo(path_, database));
  }
  moved_ = true;
}

void removeLeftovers(fs::path const& database) {
  std::string const prefix = database.filename().string() + _str(texts::kTemporaryInfix);
  fs::path const folder = _folderOf(database);
  std::set<std::string> bases;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string const base = _temporaryBase(entry->path().filename().string(), prefix);
    if (!base.empty()) bases.insert((folder / base).string());
  }
  for (auto const& base : bases) {
    Descriptor file(::open(base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.value >= 0) {
      // A live run holds its lock until it has removed or renamed the file.
      if (::flock(file.value, LOCK_EX | LOCK_NB) == 0) _removeFamily(base);
    } else if (errno == ENOENT) {
      _removeFamily(base);
    }
  }
}

void refuseWhileOpen(std::string const& database) {
  for (auto const suffix : texts::kOpenElsewhereSuffixes) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(database + _str(suffix), error))) {
      _fail(texts::kStillOpen, database);
    }
  }
}

mode_t permissionsOf(std::string const& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0644;
  return status.st_mode & 07777;
}

void backUp(std::string const& database, std::string const& backup, std::string const& staging,
            std::function<int(char const*, char const*)> const& link,
            std::function<void()> const& staged) {
  std::string const failed = texts::fromTo(database, backup);
  int const linked =
      link ? link(database.c_str(), staging.c_str()) : ::link(database.c_str(), staging.c_str());
  if (linked != 0 && !(_linksRefused(errno) && _copyFile(database, staging))) {
    _fail(texts::kBackupFailed, failed);
  }
  staged();
  if (::rename(staging.c_str(), backup.c_str()) != 0) {
    std::error_code ignored;
    fs::remove(staging, ignored);
    // rename replaces any file or link; what stays is what cannot be
    // replaced (a folder, a folder without write permission ...).
    if (fs::exists(fs::symlink_status(backup, ignored))) _fail(texts::kRemoveBackupFailed, backup);
    _fail(texts::kBackupFailed, failed);
  }
  // Where the backup path was already a link of the database (a run killed
  // after its backup), rename leaves both names in place.
  std::error_code ignored;
  fs::remove(staging, ignored);
}

void syncFolder(fs::path const& folder) {
  Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.value < 0 || ::fsync(directory.value) != 0) {
    _fail(texts::kSyncFailed, folder.string() + _reason(errno));
  }
}

}  // namespace qor::tessiv::tools::detail
