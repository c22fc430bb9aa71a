/*
 * Helpers for writing a file by way of a private temporary beside it. They check that a
 * destination is missing or is a regular file owned by the effective user, and open new files with
 * owner-only read and write. They also build hidden temporary names in the destination's folder.
 */
#include "qor/independent/WriteTarget.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>

namespace qor::independent {

bool isOwnRegularFile(std::string const& path) noexcept {
  struct stat found {};
  // lstat does not follow links, so a symbolic link never counts, even one pointing at an own
  // file.
  return ::lstat(path.c_str(), &found) == 0 && S_ISREG(found.st_mode) &&
         found.st_uid == ::geteuid();
}

bool mayReplaceWith(std::string const& path) noexcept {
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0) return errno == ENOENT;
  return isOwnRegularFile(path);
}

int openPrivateFile(std::string const& path) noexcept {
  int const descriptor =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (descriptor < 0) return -1;
  // The process's umask can only take bits away; nothing else adds any.
  if (::fchmod(descriptor, S_IRUSR | S_IWUSR) != 0) {
    ::close(descriptor);
    ::unlink(path.c_str());
    return -1;
  }
  return descriptor;
}

bool createPrivateFile(std::string const& path) noexcept {
  int const descriptor = openPrivateFile(path);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

std::string temporaryPrefix(std::string const& destination) {
  std::filesystem::path const path(destination);
  // For "/data/app.db" this gives "/data/.app.db.backup-".
  return (path.parent_path() / ("." + path.filename().string() + ".backup-")).string();
}

std::string temporaryBeside(std::string const& destination) {
  static std::atomic<unsigned long long> counter{0};
  // The process id, a per-process counter and a random number keep names apart between processes,
  // between calls and between runs, e.g. "/data/.app.db.backup-4211-0-2893741".
  return temporaryPrefix(destination) + std::to_string(::getpid()) + "-" +
         std::to_string(counter++) + "-" + std::to_string(std::random_device()());
}

}  // namespace qor::independent
