#include "qor/logging/Logging.hpp"

#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <shared_mutex>
#include <stdexcept>
#include <vector>

#include "LogLine.hpp"
#include "LogTexts.hpp"
#include "qor/logging/LogMapType.hpp"

namespace qor::logging {
namespace {

namespace fs = std::filesystem;

// The process-wide outputs by key, in registration order per key. `lock` is
// taken shared by log() and exclusively by everything that changes `streams`.
struct Registry {
  std::shared_mutex lock;
  std::map<std::string, std::vector<std::unique_ptr<LogMapType>>, std::less<>> streams;
};

// The registry object itself is never destroyed: a thread still logging while
// the process exits finds an empty registry instead of a destroyed one.
Registry& _registry() {
  static Registry* const registry = new Registry;
  return *registry;
}

// Builds the registry when the library is loaded and, at unload, removes every
// output so that the owned log files are closed.
struct RegistryLifetime {
  RegistryLifetime() { _registry(); }
  ~RegistryLifetime() { unregisterAllStreams(); }
};
const RegistryLifetime registryLifetime;

bool _hasRoom(const fs::path& file, std::uint32_t sizeLimit) {
  return !fs::exists(file) || fs::file_size(file) < sizeLimit;
}

// The file to continue in append mode. With a file count, the first file that
// is missing or has room is taken; among full files the newest one of the
// leading run of ever newer files is continued.
std::uint32_t _chooseAppendStartIndex(const std::string& baseName, std::uint32_t sizeLimit,
                                      std::uint32_t fileCount) {
  if (fileCount == 0) {
    for (std::uint32_t index = 0; index < std::numeric_limits<std::uint32_t>::max(); ++index) {
      if (_hasRoom(createLogFileName(baseName, index), sizeLimit)) {
        return index;
      }
    }
    throw std::runtime_error(std::string(texts::kNoLogFileLeft));
  }
  fs::file_time_type previousWriteTime;
  for (std::uint32_t index = 0; index < fileCount; ++index) {
    const fs::path file = createLogFileName(baseName, index);
    if (_hasRoom(file, sizeLimit)) {
      return index;
    }
    const fs::file_time_type writeTime = fs::last_write_time(file);
    if (index > 0 && writeTime < previousWriteTime) {
      return index - 1;
    }
    previousWriteTime = writeTime;
  }
  return fileCount - 1;
}

}  // namespace

bool registerOfstream(const std::string& key, const std::string& baseName, bool append,
                      std::uint32_t sizeLimit, std::uint32_t fileCount, std::uint32_t typeMask) {
  Registry& registry = _registry();
  std::unique_lock<std::shared_mutex> exclusive(registry.lock);
  if (baseName.empty()) {
    return false;
  }
  const std::uint32_t startIndex =
      append ? _chooseAppendStartIndex(baseName, sizeLimit, fileCount) : 0;
  std::uint32_t nextIndex = startIndex + 1;
  if (fileCount != 0) {
    nextIndex %= fileCount;
  }
  auto entry = std::make_unique<LogMapType>(createLogFileName(baseName, startIndex),
                                            append ? std::ios_base::app : std::ios_base::out,
                                            baseName, sizeLimit, fileCount, nextIndex, typeMask);
  // The key is created even when the file fails to open, and kept.
  auto& entries = registry.streams[key];
  if (!entry->isOpen()) {
    return false;
  }
  entries.push_back(std::move(entry));
  return true;
}

void registerOstream(const std::string& key, std::ostream& stream, std::uint32_t typeMask) {
  auto entry = std::make_unique<LogMapType>(stream, typeMask);
  Registry& registry = _registry();
  std::unique_lock<std::shared_mutex> exclusive(registry.lock);
  registry.streams[key].push_back(std::move(entry));
}

bool log(const std::string& text, const std::string& key, std::uint32_t indent, LogMsgType type) {
  Registry& registry = _registry();
  std::shared_lock<std::shared_mutex> shared(registry.lock);
  const auto found = registry.streams.find(key);
  if (found == registry.streams.end()) {
    return false;
  }
  for (const auto& entry : found->second) {
    if (!entry->accepts(type)) {
      continue;
    }
    try {
      if (!entry->write(text, indent, type)) {
        return false;
      }
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

bool unregisterStreams(const std::string& key) {
  Registry& registry = _registry();
  std::unique_lock<std::shared_mutex> exclusive(registry.lock);
  return registry.streams.erase(key) != 0;
}

void unregisterAllStreams() {
  Registry& registry = _registry();
  std::unique_lock<std::shared_mutex> exclusive(registry.lock);
  registry.streams.clear();
}

std::string getVersion() {
  std::string version(texts::kVersionMajor);
  version.push_back('.');
  version.append(texts::kVersionBuild);
  return version;
}

}  // namespace qor::logging
