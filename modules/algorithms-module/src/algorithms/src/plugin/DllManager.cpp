/*
 * Keeps one process-wide table of loaded shared libraries, keyed by each library's canonical path,
 * so different spellings of the same file share one entry. Plug-in loading asks hasLibrary, reuses
 * an entry through getLibrary, or stores a newly loaded library once its factory has run.
 */
#include "qor/algorithms/DllManager.hpp"

#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "PluginTexts.hpp"

namespace qor::algorithms {

namespace {

// Canonical form resolves symlinks and "..". It throws boost::filesystem::filesystem_error when
// the file does not exist, so every lookup below can throw for a missing path.
std::string _key(const boost::filesystem::path& libraryFile) {
  return boost::filesystem::canonical(libraryFile).string();
}

}  // namespace

// A function-local static is created on first use, and its initialisation is thread-safe in C++11
// and later.
DllManager& DllManager::instance() {
  static DllManager manager;
  return manager;
}

DllManager::DllManager() { libraries_.max_load_factor(1.0F); }

DllManager::~DllManager() = default;

bool DllManager::hasLibrary(const boost::filesystem::path& libraryFile) const {
  return libraries_.find(_key(libraryFile)) != libraries_.end();
}

// Returns a reference into the map. References to unordered_map elements stay valid across later
// insertions and rehashes.
boost::dll::shared_library& DllManager::getLibrary(const boost::filesystem::path& libraryFile) {
  const std::string key = _key(libraryFile);
  const auto found = libraries_.find(key);
  if (found == libraries_.end()) {
    throw std::runtime_error(texts::libraryNotLoaded(key));
  }
  return found->second;
}

// The key comes from the path the library reports for itself. A second store of the same file
// throws rather than replacing the entry, and `library` is moved from only on success.
void DllManager::storeLibrary(boost::dll::shared_library&& library) {
  const std::string key = _key(library.location());
  if (libraries_.find(key) != libraries_.end()) {
    throw std::runtime_error(texts::libraryAlreadyLoaded(key));
  }
  libraries_.emplace(key, std::move(library));
}

}  // namespace qor::algorithms
