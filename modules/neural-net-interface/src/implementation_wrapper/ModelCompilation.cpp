#include "ModelCompilation.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "../NeuralNetInterfaceTexts.hpp"
#include "qor/neural_net_interface/platform/Model.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

namespace fs = std::filesystem;

namespace {

// The last path element, after the last "/" (empty for a path ending in "/").
std::string _lastElement(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool _namesCompiledBundle(const std::string& path) {
  const std::string last = _lastElement(path);
  const auto dot = last.find_last_of('.');
  return dot != std::string::npos && last.substr(dot) == texts::kCompiledExtension;
}

// Which file a bundle is compiled from: its absolute path, size and
// modification time. Empty when the file cannot be examined, so that it
// matches no bundle.
std::string _cacheKey(const std::string& modelPath) {
  std::error_code code;
  const fs::path absolute = fs::absolute(modelPath, code).lexically_normal();
  if (code) {
    return {};
  }
  const auto size = fs::file_size(absolute, code);
  if (code) {
    return {};
  }
  const auto modified = fs::last_write_time(absolute, code);
  if (code) {
    return {};
  }
  // std::to_string, unlike a stream, never groups digits as a process locale
  // may: the key is stored and compared with later ones.
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
  return absolute.string() + "\n" + std::to_string(size) + "\n" + std::to_string(nanoseconds) +
         "\n";
}

std::string _readCompiledFrom(const fs::path& bundle) {
  std::ifstream stream(bundle / kCompiledFromFileName, std::ios::binary);
  if (!stream) {
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void _writeCompiledFrom(const fs::path& bundle, const std::string& key) {
  std::ofstream stream(bundle / kCompiledFromFileName, std::ios::binary);
  stream << key;
  stream.close();
  if (!stream) {
    throw std::runtime_error("cannot write " + (bundle / kCompiledFromFileName).string());
  }
}

// Copies every entry of `bundle` that `target` lacks into `target`, links
// as links, then removes `bundle`.
void _copyMissingEntries(const fs::path& bundle, const fs::path& target) {
  if (!fs::exists(fs::symlink_status(target))) {
    fs::create_directory(target, bundle);
  }
  for (const auto& entry : fs::recursive_directory_iterator(bundle)) {
    const fs::path destination = target / entry.path().lexically_relative(bundle);
    if (fs::exists(fs::symlink_status(destination))) {
      continue;
    }
    if (entry.is_symlink()) {
      fs::copy_symlink(entry.path(), destination);
    } else if (entry.is_directory()) {
      fs::create_directory(destination, entry.path());
    } else {
      fs::copy_file(entry.path(), destination);
    }
  }
  fs::remove_all(bundle);
}

// Puts `bundle` in place of an existing entry at `target`.
void _replaceEntry(const fs::path& bundle, const fs::path& target, const std::string& key,
                   bool force) {
  std::error_code code;
  // Another caller may just have put an entry of the same file in place.
  if (!force && !key.empty() && _readCompiledFrom(target) == key) {
    fs::remove_all(bundle);
    return;
  }
  if (fs::exists(fs::symlink_status(target))) {
    // Moving the old entry aside first keeps readers from seeing it half
    // removed; it is then deleted at leisure.
    const fs::path aside = target.string() + ".old-" + bundle.filename().string();
    fs::rename(target, aside, code);
    fs::remove_all(code ? target : aside);
  }
  fs::rename(bundle, target, code);
  if (!code) {
    return;
  }
  _copyMissingEntries(bundle, target);
}

// The user's cache directory, as the XDG base directory rules name it; a
// relative path in the variables is ignored, as those rules ask.
fs::path _userCacheDirectory() {
  const char* cacheHome = std::getenv("XDG_CACHE_HOME");
  if (cacheHome != nullptr && fs::path(cacheHome).is_absolute()) {
    return cacheHome;
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && fs::path(home).is_absolute()) {
    return fs::path(home) / ".cache";
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && fs::path(found->pw_dir).is_absolute()) {
    return fs::path(found->pw_dir) / ".cache";
  }
  throw std::runtime_error(std::string(texts::kUnableToCreateCacheFolder) +
                           texts::kCacheFolderName + ": no home directory for the cache");
}

[[noreturn]] void _refuseFolder(const fs::path& folder, const std::string& reason) {
  throw std::runtime_error(texts::kUnableToCreateCacheFolder + folder.string() + ": " + reason);
}

// Creates `folder` (and what is missing above it) with mode 0700; refuses a
// folder that another user owns, and takes every access of others from one
// of our own.
void _ensureCacheFolder(const fs::path& folder) {
  std::vector<fs::path> missing;
  std::error_code unknown;
  for (fs::path path = folder; !path.empty() && !fs::exists(path, unknown) && !unknown;
       path = path.parent_path()) {
    missing.push_back(path);
    if (path == path.parent_path()) break;
  }
  for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
    // Another process may create it at the same moment: finding it made is
    // as good as making it.
    if (::mkdir(path->c_str(), 0700) != 0 && errno != EEXIST) {
      _refuseFolder(folder, std::error_code(errno, std::generic_category()).message());
    }
  }
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    _refuseFolder(folder, std::error_code(errno, std::generic_category()).message());
  }
  if (!S_ISDIR(status.st_mode)) {
    _refuseFolder(folder, std::error_code(ENOTDIR, std::generic_category()).message());
  }
  if (status.st_uid != ::geteuid()) {
    _refuseFolder(folder, "owned by another user");
  }
  if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    _refuseFolder(folder, std::error_code(errno, std::generic_category()).message());
  }
}

}  // namespace

std::unique_lock<std::mutex> _lockCacheEntry(const std::string& modelPath) {
  static std::mutex registryMutex;
  static std::map<std::string, std::shared_ptr<std::mutex>> entryMutexes;
  std::shared_ptr<std::mutex> entryMutex;
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    auto& slot = entryMutexes[_lastElement(modelPath)];
    if (!slot) {
      slot = std::make_shared<std::mutex>();
    }
    entryMutex = slot;
  }
  // The registry never drops a mutex, so the one locked here outlives the
  // returned lock.
  return std::unique_lock<std::mutex>(*entryMutex);
}

std::string _compiledModelFolder() {
  return (_userCacheDirectory() / texts::kCacheFolderName).string();
}

std::string _compileModel(const std::string& modelPath, const bool& force) {
  if (_namesCompiledBundle(modelPath)) {
    return modelPath;
  }
  const std::string fileName = _lastElement(modelPath);
  if (fileName.empty() || fileName == "." || fileName == "..") {
    // Such a path would make the cache folder itself the entry.
    throw std::runtime_error(std::string(texts::kUnableToCompileWithReason) +
                             "the model path names no file: " + modelPath);
  }
  const fs::path folder = _compiledModelFolder();
  _ensureCacheFolder(folder);
  const fs::path target = folder.string() + "/" + fileName;
  const std::string key = _cacheKey(modelPath);
  if (!force && !key.empty() && fs::exists(target) && _readCompiledFrom(target) == key) {
    return target.string();
  }

  std::optional<platform::Error> error;
  const std::string compiled = platform::Model::compileModelAtURL(modelPath, error);
  if (compiled.empty()) {
    if (!error) {
      throw std::runtime_error(texts::kUnableToCompile);
    }
    throw std::runtime_error(texts::kUnableToCompileWithReason + error->localizedDescription);
  }
  const fs::path bundle = compiled;
  try {
    _writeCompiledFrom(bundle, key);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(bundle, ignored);
    throw;
  }
  std::error_code code;
  fs::rename(bundle, target, code);
  if (code) {
    _replaceEntry(bundle, target, key, force);
  }
  return target.string();
}

}  // namespace qor::neural_net_interface::implementation_wrapper
