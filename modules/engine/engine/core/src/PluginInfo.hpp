#pragma once

#include <algorithm>
#include <string>

#include "qor/algorithms/Module.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine {

// The (name, (major, minor)) a plug-in is stored under with every photo it
// analysed.
inline database::operations::PluginVersion _createPluginInfo(algorithms::Module const& module) {
  return {module.getName(), {module.getMajorVersion(), module.getMinorVersion()}};
}

// The position of the first plug-in named `name` in a list of plug-in
// pointers, or its end.
template <class Plugins>
auto _findPlugin(Plugins& plugins, std::string const& name) {
  return std::find_if(plugins.begin(), plugins.end(),
                      [&](auto const& plugin) { return plugin->getName() == name; });
}

}  // namespace qor::tessiv::engine
