#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "IndependentTexts.hpp"
#include "qor/independent/Ascii.hpp"
#include "qor/independent/FileNames.hpp"

namespace qor::independent {

namespace fs = std::filesystem;

namespace {

// The extension of a bare file name, lower-cased; a name that begins with "."
// and has no other dot is all extension.
std::string _fileNameExtension(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos) return {};
  return toLowerAscii(std::string_view(fileName).substr(dot));
}

bool _isExcluded(const std::string& fullPath, const std::vector<std::string>& exclusions) {
  return std::any_of(exclusions.begin(), exclusions.end(), [&](const std::string& exclusion) {
    return fullPath.find(exclusion) != std::string::npos;
  });
}

std::string _bareFileName(const std::string& fullPath) {
  const auto separator = fullPath.find_last_of("/\\");
  return separator == std::string::npos ? fullPath : fullPath.substr(separator + 1);
}

void _collectFiles(const fs::path& root, const std::vector<std::string>& extensions,
                   const std::vector<std::string>& exclusions, bool namesOnly,
                   std::deque<std::string>& files) {
  if (!fs::exists(root)) return;
  // Symbolic links to folders are not followed by default.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::directory_entry& entry = *it;
    const std::string fileName = entry.path().filename().string();
    // status() looks at the target of a symbolic link; a dangling link is
    // neither a folder nor a regular file.
    const fs::file_status status = entry.status();
    if (fs::is_directory(status)) {
      if (!fileName.empty() && fileName.front() == '.') it.disable_recursion_pending();
      continue;
    }
    if (!fs::is_regular_file(status)) continue;
    const std::string extension = _fileNameExtension(fileName);
    if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
    std::string fullPath = entry.path().string();
    if (_isExcluded(fullPath, exclusions)) continue;
    files.push_back(namesOnly ? _bareFileName(fullPath) : std::move(fullPath));
  }
}

}  // namespace

std::deque<std::string> getSortedListOfFiles(const std::string& folder,
                                             const std::vector<std::string>& extensions,
                                             const std::vector<std::string>& exclusions,
                                             bool namesOnly) {
  std::deque<std::string> files;
  try {
    _collectFiles(fs::path(folder), extensions, exclusions, namesOnly, files);
  } catch (const fs::filesystem_error& error) {
    throw std::runtime_error(std::string(texts::kFileSystemErrorPrefix) + error.what());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace qor::independent
