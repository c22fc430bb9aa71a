#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <vector>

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

// Whether a list holds `value`.
template <class Values, class Value>
bool _contains(Values const& values, Value const& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The names of a list of plug-in names as a set, each once.
inline std::set<std::string> _setOf(std::vector<std::string> const& names) {
  return {names.begin(), names.end()};
}

}  // namespace qor::tessiv::engine
