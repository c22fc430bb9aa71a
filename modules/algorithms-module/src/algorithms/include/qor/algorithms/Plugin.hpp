#pragma once

// Loading of analysis plug-ins from the plug-in folders. A plug-in library
// is "<base>/<kind folder>/lib<Name>.so" and exports one Boost.DLL alias,
// "create_plugin_object": the address of a factory that takes no argument
// and returns std::shared_ptr<T> for the library's interface T. Each library
// file is opened once per process (DllManager) and stays open until exit,
// so every plug-in object must be released before the process ends.
//
// Loading runs while the engine is constructed or reinitialised, never
// beside other loading: nothing here takes a lock, except the one-time
// computation of the executable's folder.

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/mapping/bitcodes/Mapper.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/algorithms/text_encoder/TextEncoder.hpp"

namespace qor::algorithms {

/// One plug-in kind: the interface's name ("Tagger", ...) and the folder its
/// libraries live in ("taggingPlugins", ...). Exists for Segmenter,
/// FeatureExtractor, TextEncoder, Mapper and Tagger.
template <typename T>
class Plugin {
 public:
  using VectorType = std::vector<std::shared_ptr<T>>;
  using MapType = std::map<std::string, std::shared_ptr<T>>;

  Plugin();

  const std::string& interfaceName() const { return interfaceName_; }
  const std::string& folderName() const { return folderName_; }

 private:
  std::string interfaceName_;
  std::string folderName_;
};

template <>
Plugin<segmentation::Segmenter>::Plugin();
template <>
Plugin<fe::FeatureExtractor>::Plugin();
template <>
Plugin<text_encoder::TextEncoder>::Plugin();
template <>
Plugin<mapping::bitcodes::Mapper>::Plugin();
template <>
Plugin<tagging::Tagger>::Plugin();

/// One object per name, in the order of `names`, each made by the factory of
/// "<getPluginBasePath(pluginPath)>/<folder>/lib<name>.so". A name listed
/// twice gives two objects from one opened library.
/// Failures end the call (objects made before are released; their libraries
/// stay open): a missing file throws error_handling::AlgorithmsException 115
/// "Library not found: <file>"; other file-system errors of that check pass
/// unchanged; the errors of loadModule pass as they are.
/// For Segmenter, FeatureExtractor, TextEncoder and Tagger.
template <typename T>
requires(!std::is_same_v<T, mapping::bitcodes::Mapper>) typename Plugin<T>::VectorType
    loadPlugins(const std::vector<std::string>& names, const boost::filesystem::path& pluginPath);

/// For Mapper: `mappers` maps a key of the caller's (the feature type) to a
/// mapper plug-in's name; the result maps each key to its own new mapper
/// object. As above, but a missing file throws AlgorithmsException 115
/// "Plugin library not found: <file>".
template <typename T>
requires std::is_same_v<T, mapping::bitcodes::Mapper>
typename Plugin<T>::MapType loadPlugins(const std::map<std::string, std::string>& mappers,
                                        const boost::filesystem::path& pluginPath);

/// Opens `libraryFile` (or reuses it when DllManager has it already) and
/// returns a new object from its factory. Throws std::runtime_error "Could
/// not load <file>: <reason>" when the library cannot be opened or its path
/// cannot be made canonical, "Library <file> is missing function
/// 'create_plugin_object'!" when the alias is missing, "Bad function call in
/// <file>: <reason>" for an empty factory; whatever the factory throws passes
/// unchanged. For the five interfaces.
template <typename T>
std::shared_ptr<T> loadModule(const boost::filesystem::path& libraryFile);

/// `pluginPath` unchanged when it is not empty (a relative path stays
/// relative); else the folder of the running executable, with a trailing
/// "/", computed once per process (thread-safe; std::runtime_error "Could
/// not determine executable path" or "Could not determine real executable
/// path" when that fails, and the next call tries again).
boost::filesystem::path getPluginBasePath(const boost::filesystem::path& pluginPath);

extern template typename Plugin<segmentation::Segmenter>::VectorType
loadPlugins<segmentation::Segmenter>(const std::vector<std::string>&,
                                     const boost::filesystem::path&);
extern template typename Plugin<fe::FeatureExtractor>::VectorType loadPlugins<fe::FeatureExtractor>(
    const std::vector<std::string>&, const boost::filesystem::path&);
extern template typename Plugin<text_encoder::TextEncoder>::VectorType
loadPlugins<text_encoder::TextEncoder>(const std::vector<std::string>&,
                                       const boost::filesystem::path&);
extern template typename Plugin<tagging::Tagger>::VectorType loadPlugins<tagging::Tagger>(
    const std::vector<std::string>&, const boost::filesystem::path&);
extern template typename Plugin<mapping::bitcodes::Mapper>::MapType
loadPlugins<mapping::bitcodes::Mapper>(const std::map<std::string, std::string>&,
                                       const boost::filesystem::path&);

}  // namespace qor::algorithms
