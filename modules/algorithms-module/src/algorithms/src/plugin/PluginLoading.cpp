/*
 * Finds plug-in shared libraries for five interfaces, each kept in its own subfolder under a base
 * path, and creates one object from each through the factory it exports under
 * texts::kFactoryAlias. loadPlugins builds each file path from the given base path, or the
 * executable's folder when that is empty, and checks that the file exists. It then calls
 * loadModule, which reuses a library already held by DllManager or loads it and registers it once
 * the factory call succeeds. Mappers come back in a map under the caller's keys, the other
 * plug-ins in a vector in name order. The explicit instantiations at the end fix which interface
 * types other translation units can use.
 */
#include <climits>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

#include <boost/dll/import.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/system/system_error.hpp>

#include "PluginTexts.hpp"
#include "qor/algorithms/DllManager.hpp"
#include "qor/algorithms/Plugin.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

namespace qor::algorithms {

// Each specialisation names the interface and the subfolder its libraries are searched in.
template <>
Plugin<segmentation::Segmenter>::Plugin()
    : interfaceName_("Segmenter"), folderName_("segmentationPlugins") {}
template <>
Plugin<fe::FeatureExtractor>::Plugin()
    : interfaceName_("FeatureExtractor"), folderName_("featurePlugins") {}
template <>
Plugin<text_encoder::TextEncoder>::Plugin()
    : interfaceName_("TextEncoder"), folderName_("encoderPlugins") {}
template <>
Plugin<mapping::bitcodes::Mapper>::Plugin()
    : interfaceName_("Mapper"), folderName_("bitcodePlugins") {}
template <>
Plugin<tagging::Tagger>::Plugin() : interfaceName_("Tagger"), folderName_("taggingPlugins") {}

namespace {

// The running executable's folder with a trailing "/", from the kernel's
// link to the program file.
std::string _determineExecutablePath() {
  // readlink neither null-terminates nor reports truncation. A result that fills the whole buffer
  // may be cut off, so the buffer doubles and the call repeats until the length is shorter than
  // the buffer.
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      throw std::runtime_error(std::string(texts::kNoExecutablePath));
    }
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  // With a null buffer, realpath allocates the result with malloc, which is why it is released
  // with std::free after copying.
  char* resolved = ::realpath(buffer.c_str(), nullptr);
  if (resolved == nullptr) {
    throw std::runtime_error(std::string(texts::kNoRealExecutablePath));
  }
  std::string path(resolved);
  std::free(resolved);
  const std::size_t slash = path.rfind('/');
  // Keeps everything up to and including the last slash, e.g. /opt/app/bin/prog gives
  // /opt/app/bin/, and falls back to "./" when there is no slash.
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Example: plug-in "foo" for a Segmenter with base /opt/p gives
// /opt/p/segmentationPlugins/libfoo.so. The trailing separator is needed because += appends the
// file name without inserting one.
template <typename T>
boost::filesystem::path _libraryFile(const Plugin<T>& plugin, const std::string& name,
                                     const boost::filesystem::path& pluginPath) {
  const std::string folder = plugin.folderName() + std::string(texts::kPathSeparator);
  boost::filesystem::path file = getPluginBasePath(pluginPath) / folder;
  file += texts::libraryFileName(name);
  return file;
}

// Throws AlgorithmsException 115 with `notFoundText` + the path when the file
// does not exist; other errors of the query pass unchanged.
void _requireLibraryFile(const boost::filesystem::path& file, std::string_view notFoundText) {
  if (!boost::filesystem::exists(boost::filesystem::status(file))) {
    throw error_handling::AlgorithmsException(error_handling::PLUGIN_LIBRARY_NOT_FOUND,
                                              std::string(notFoundText) + file.string());
  }
}

}  // namespace

// A non-empty pluginPath is used verbatim and nothing is cached. Only the fallback executable
// folder is computed once per process.
boost::filesystem::path getPluginBasePath(const boost::filesystem::path& pluginPath) {
  if (!pluginPath.empty()) {
    return pluginPath;
  }
  static std::once_flag once;
  static std::string executableFolder;
  // call_once retries on the next call when the function throws.
  std::call_once(once, [] { executableFolder = _determineExecutablePath(); });
  return boost::filesystem::path(executableFolder);
}

template <typename T>
std::shared_ptr<T> loadModule(const boost::filesystem::path& libraryFile) {
  try {
    DllManager& manager = DllManager::instance();
    // Checking registration first avoids loading the same file twice. hasLibrary canonicalises the
    // path and can throw filesystem_error, which the system_error handler below catches.
    const bool registered = manager.hasLibrary(libraryFile);
    boost::dll::shared_library library;
    if (registered) {
      library = manager.getLibrary(libraryFile);  // a second reference, no new load
    } else {
      library.load(libraryFile);
    }
    // The alias check gives a specific message for libraries without the factory. This
    // runtime_error is not caught by the handlers below and leaves unchanged.
    if (!library.has(std::string(texts::kFactoryAlias))) {
      throw std::runtime_error(texts::missingFactory(libraryFile.string()));
    }
    // The imported function holds its own reference to the library while it
    // runs.
    auto factory =
        boost::dll::import_alias<std::shared_ptr<T>()>(library, std::string(texts::kFactoryAlias));
    std::shared_ptr<T> object = factory();
    // Registration happens only after the factory call succeeds, so a library whose factory throws
    // is never stored in DllManager.
    if (!registered) {
      manager.storeLibrary(std::move(library));
    }
    return object;
  } catch (const boost::system::system_error& error) {
    throw std::runtime_error(texts::couldNotLoad(libraryFile.string(), error.what()));
  } catch (const std::bad_function_call& error) {
    throw std::runtime_error(texts::badFunctionCallIn(libraryFile.string(), error.what()));
  }
}

// Stops at the first missing or failing library. Objects already created are dropped with
// `result`, but their libraries stay registered in DllManager.
template <typename T>
requires(!std::is_same_v<T, mapping::bitcodes::Mapper>) typename Plugin<T>::VectorType
    loadPlugins(const std::vector<std::string>& names, const boost::filesystem::path& pluginPath) {
  const Plugin<T> plugin;
  typename Plugin<T>::VectorType result;
  result.reserve(names.size());
  for (const std::string& name : names) {
    const boost::filesystem::path file = _libraryFile(plugin, name, pluginPath);
    _requireLibraryFile(file, texts::kLibraryNotFound);
    result.push_back(loadModule<T>(file));
  }
  return result;
}

// The map values are library names and the keys label the results. Two keys naming the same
// library share one DllManager entry but each gets its own factory object. Iteration follows
// std::map key order, so libraries load in sorted key order.
template <typename T>
requires std::is_same_v<T, mapping::bitcodes::Mapper>
typename Plugin<T>::MapType loadPlugins(const std::map<std::string, std::string>& mappers,
                                        const boost::filesystem::path& pluginPath) {
  const Plugin<T> plugin;
  typename Plugin<T>::MapType result;
  for (const auto& [key, name] : mappers) {
    const boost::filesystem::path file = _libraryFile(plugin, name, pluginPath);
    _requireLibraryFile(file, texts::kMapperLibraryNotFound);
    result.emplace(key, loadModule<T>(file));
  }
  return result;
}

// Only these instantiations exist, so a new plug-in interface needs a Plugin constructor
// specialisation and an entry in each list.
template typename Plugin<segmentation::Segmenter>::VectorType loadPlugins<segmentation::Segmenter>(
    const std::vector<std::string>&, const boost::filesystem::path&);
template typename Plugin<fe::FeatureExtractor>::VectorType loadPlugins<fe::FeatureExtractor>(
    const std::vector<std::string>&, const boost::filesystem::path&);
template typename Plugin<text_encoder::TextEncoder>::VectorType
loadPlugins<text_encoder::TextEncoder>(const std::vector<std::string>&,
                                       const boost::filesystem::path&);
template typename Plugin<tagging::Tagger>::VectorType loadPlugins<tagging::Tagger>(
    const std::vector<std::string>&, const boost::filesystem::path&);
template typename Plugin<mapping::bitcodes::Mapper>::MapType loadPlugins<mapping::bitcodes::Mapper>(
    const std::map<std::string, std::string>&, const boost::filesystem::path&);

template std::shared_ptr<segmentation::Segmenter> loadModule<segmentation::Segmenter>(
    const boost::filesystem::path&);
template std::shared_ptr<fe::FeatureExtractor> loadModule<fe::FeatureExtractor>(
    const boost::filesystem::path&);
template std::shared_ptr<text_encoder::TextEncoder> loadModule<text_encoder::TextEncoder>(
    const boost::filesystem::path&);
template std::shared_ptr<mapping::bitcodes::Mapper> loadModule<mapping::bitcodes::Mapper>(
    const boost::filesystem::path&);
template std::shared_ptr<tagging::Tagger> loadModule<tagging::Tagger>(
    const boost::filesystem::path&);

}  // namespace qor::algorithms
