#include "ModelCompilation.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include "NeuralNetInterfaceTexts.hpp"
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

// The SHA-256 of the model file's bytes in lower-case hex, the key of its
// cache entry: two model files share an entry exactly when they hold the same
// bytes, whatever their names, folders or modification times. Empty when the
// file cannot be read, so that the compiler reports why.
std::string _contentDigest(const std::string& modelPath) {
  std::string hex;
  try {
    CryptoPP::SHA256 sha;
    CryptoPP::FileSource(
        modelPath.c_str(), true,
        new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex),
                                                               /*uppercase=*/false)));
  } catch (const CryptoPP::Exception&) {
    return {};
  }
  return hex;
}

std::string _readCompiledFrom(const fs::path& bundle) {
  std::ifstream stream(bundle / kCompiledFromFileName, std::ios::binary);
  if (!stream) {
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void _writeCompiledFrom(const fs::path& bundle, const std::string& record) {
  std::ofstream stream(bundle / kCompiledFromFileName, std::ios::binary);
  stream << record;
  stream.close();
  if (!stream) {
    throw std::runtime_error("cannot write " + (bundle / kCompiledFromFileName).string());
  }
}

// Moves the freshly compiled `bundle` into a new folder of a unique name
// inside the cache folder, where no reader looks, and returns that folder. A
// bundle compiled on another volume is copied there, so that the entry is
// still put in place by one rename.
fs::path _stageInCacheFolder(const fs::path& bundle, const fs::path& folder) {
  std::string pattern = (folder / ".staging-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw fs::filesystem_error("cannot make a staging folder", folder,
                               std::error_code(errno, std::generic_category()));
  }
  const fs::path staging = pattern;
  std::error_code code;
  // A folder may be renamed onto an empty one.
  fs::rename(bundle, staging, code);
  if (code) {
    fs::copy(bundle, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove_all(bundle);
  }
  return staging;
}

// Swaps the folders `staging` and `target` in one step; false when the file
// system cannot.
bool _exchange(const fs::path& staging, const fs::path& target) {
  return ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
}

// Puts the complete entry `staging` in place at `target` by renaming, so that
// no reader, in this process or another, ever sees a partial entry.
//
// Without `force` an entry already at `target` holds the same bytes (its
// name is their digest) and is kept. With `force` it is swapped for the new
// one in one step, so that a reader finds the old or the new entry, never
// none; where the file system cannot swap, the old entry is moved aside
// first.
void _putInPlace(const fs::path& staging, const fs::path& target, bool force) {
  // Another caller has put an entry there first.
  const auto taken = [](const std::error_code& code) {
    return code == std::errc::directory_not_empty || code == std::errc::file_exists;
  };
  const auto refuse = [&](const std::error_code& code) {
    fs::remove_all(staging);
    throw fs::filesystem_error("cannot put the compiled model in place", staging, target, code);
  };
  std::error_code code;
  fs::rename(staging, target, code);
  if (!code) {
    return;
  }
  if (!taken(code)) {
    refuse(code);
  }
  if (force && !_exchange(staging, target)) {
    const fs::path aside = staging.string() + "-old";
    // Fails harmlessly when another caller has just moved it aside.
    fs::rename(target, aside, code);
    fs::rename(staging, target, code);
    fs::remove_all(aside);
    if (code && !taken(code)) {
      refuse(code);
    }
  }
  // What is left at `staging` is the old entry or an unneeded copy.
  fs::remove_all(staging);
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
  throw std::runtime_error(
      texts::unableToCreateCacheFolder(texts::kCacheFolderName, texts::kNoHomeDirectory));
}

[[noreturn]] void _refuseFolder(const fs::path& folder, const std::string& reason) {
  throw std::runtime_error(texts::unableToCreateCacheFolder(folder.string(), reason));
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
  return (_userCacheDirectory() / std::string(texts::kCacheFolderName)).string();
}

std::string _compileModel(const std::string& modelPath, const bool& force) {
  if (_namesCompiledBundle(modelPath)) {
    return modelPath;
  }
  const std::string fileName = _lastElement(modelPath);
  if (fileName.empty() || fileName == "." || fileName == "..") {
    // Such a path would make the cache folder itself the entry.
    throw std::runtime_error(texts::modelPathNamesNoFile(modelPath));
  }
  const fs::path folder = _compiledModelFolder();
  _ensureCacheFolder(folder);
  const std::string digest = _contentDigest(modelPath);
  const fs::path target = folder / (fileName + "-" + digest);
  const std::string record = digest + "\n";
  if (!force && !digest.empty() && _readCompiledFrom(target) == record) {
    return target.string();
  }

  std::optional<platform::Error> error;
  const std::string compiled = platform::Model::compileModelAtURL(modelPath, error);
  if (compiled.empty()) {
    if (!error) {
      throw std::runtime_error(std::string(texts::kUnableToCompile));
    }
    throw std::runtime_error(std::string(texts::kUnableToCompileWithReason) +
                             error->localizedDescription);
  }
  const fs::path bundle = compiled;
  // The entry's name must say which bytes were compiled: a file rewritten
  // meanwhile leaves that open.
  if (digest.empty() || _contentDigest(modelPath) != digest) {
    std::error_code ignored;
    fs::remove_all(bundle, ignored);
    throw std::runtime_error(texts::modelChangedWhileCompiled(modelPath));
  }
  fs::path staging;
  try {
    staging = _stageInCacheFolder(bundle, folder);
    _writeCompiledFrom(staging, record);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(bundle, ignored);
    if (!staging.empty()) {
      fs::remove_all(staging, ignored);
    }
    throw;
  }
  _putInPlace(staging, target, force);
  return target.string();
}

}  // namespace qor::neural_net_interface::implementation_wrapper
