#pragma once

// What the plug-in tests share: the plug-in folder the build fills (the
// libraries in their kind folders, their data under "data/"), loading one
// plug-in by name, and catching an error's text.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <opencv2/core.hpp>

#include "BuildPaths.hpp"
#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/testing/ErrorText.hpp"

#ifndef QOR_PLUGIN_BASE
#error "QOR_PLUGIN_BASE must name the folder of the built plug-ins"
#endif

namespace qor::algorithms::testing {

inline std::string const PLUGIN_BASE = QOR_PLUGIN_BASE;

/// A file of the plug-ins' data folder, as the edition settings name it.
inline std::string dataFile(std::string const& relative) {
  return PLUGIN_BASE + "/data/" + relative;
}

/// A new object of the named plug-in, from its library in the build.
template <typename T>
std::shared_ptr<T> loadPlugin(std::string const& name) {
  if constexpr (std::is_same_v<T, mapping::bitcodes::Mapper>) {
    return loadPlugins<T>({{"Feature", name}}, PLUGIN_BASE).at("Feature");
  } else {
    return loadPlugins<T>({name}, PLUGIN_BASE).front();
  }
}

using ::qor::testing::errorText;

/// Runs the named segmenter plug-ins, in order, on the wrapper.
inline void segmentWith(misc::ImageWrapper& wrapper, std::vector<std::string> const& segmenters) {
  for (auto const& segmenter : loadPlugins<segmentation::Segmenter>(segmenters, PLUGIN_BASE)) {
    segmenter->segment(wrapper);
  }
}

}  // namespace qor::algorithms::testing
