/*
 * Creates files and folders that only the owner may read and write. createPrivateFolders walks up
 * from the path until stat finds an existing ancestor, collecting each missing folder. It then
 * makes them from the top down with owner-only permissions.
 */
#include "qor/independent/PrivateFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace qor::independent {

// Without O_EXCL or O_TRUNC an existing file is opened and left as it is; the mode applies only
// when the file is created.
void createPrivateFileIfMissing(std::string const& path) noexcept {
  int const descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (descriptor >= 0) ::close(descriptor);
}

bool createPrivateFolders(std::string const& path, std::error_code& error) {
  error.clear();
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path folder(path); !folder.empty(); folder = folder.parent_path()) {
    struct stat found {};
    if (::stat(folder.c_str(), &found) == 0) break;
    if (errno != ENOENT) {
      error = std::error_code(errno, std::generic_category());
      return false;
    }
    missing.push_back(folder);
    // At the root a path is its own parent, e.g. "/" gives "/", so this ends the walk.
    if (folder == folder.parent_path()) break;
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    // Another process may make it at the same moment: finding it made is as
    // good as making it.
    if (::mkdir(folder->c_str(), S_IRWXU) != 0 && errno != EEXIST) {
      error = std::error_code(errno, std::generic_category());
      return false;
    }
  }
  return true;
}

}  // namespace qor::independent
