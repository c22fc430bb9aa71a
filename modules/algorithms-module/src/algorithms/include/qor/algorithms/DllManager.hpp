#pragma once

#include <string>
#include <unordered_map>

#include <boost/dll/shared_library.hpp>
#include <boost/filesystem/path.hpp>

namespace qor::algorithms {

/// The process-wide registry of opened plug-in libraries, keyed by the
/// canonical absolute path of the library file (links and "." / ".."
/// resolved), so that two paths naming one file share one entry. A library
/// stays open until the registry is destroyed at process exit.
///
/// No lock: plug-ins are loaded only while the engine is constructed or
/// reinitialised, one thread at a time.
class DllManager {
 public:
  /// The one registry, created on first use.
  static DllManager& instance();

  /// Whether the file's library is registered. Throws
  /// boost::filesystem::filesystem_error when the path cannot be made
  /// canonical (for example a file that does not exist).
  bool hasLibrary(const boost::filesystem::path& libraryFile) const;

  /// The registered library; std::runtime_error "Library <key> not loaded!"
  /// when there is none.
  boost::dll::shared_library& getLibrary(const boost::filesystem::path& libraryFile);

  /// Takes over the open library, keyed by its own location;
  /// std::runtime_error "Library <key> already loaded!" (and the library is
  /// left with the caller) when the key is registered already.
  void storeLibrary(boost::dll::shared_library&& library);

  DllManager(const DllManager&) = delete;
  DllManager& operator=(const DllManager&) = delete;

 private:
  DllManager();
  ~DllManager();

  std::unordered_map<std::string, boost::dll::shared_library> libraries_;
};

}  // namespace qor::algorithms
