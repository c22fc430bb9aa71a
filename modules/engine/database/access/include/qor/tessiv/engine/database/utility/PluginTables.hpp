#pragma once

// The names of the tables that hold plug-ins' data: the engine names a
// plug-in and the kind of data, and only the database layer spells the
// table. Pure functions; any thread.

#include <string>
#include <string_view>

namespace qor::tessiv::utility {

// What a plug-in table holds: an extractor's descriptors, or a mapper's codes
// (its plug-in named by the code table's stem).
enum class PluginTableKind { descriptors, bitcodes };

// The suffix that marks a table of `kind`: "_descriptors" or "_bitcodes".
constexpr std::string_view pluginTableSuffix(PluginTableKind kind) {
  return kind == PluginTableKind::descriptors ? "_descriptors" : "_bitcodes";
}

// "<plugin>_descriptors" or "<plugin>_bitcodes". The name is not checked:
// a statement that writes it into SQL checks `plugin` first.
inline std::string pluginTableName(std::string_view plugin, PluginTableKind kind) {
  std::string name(plugin);
  name += pluginTableSuffix(kind);
  return name;
}

}  // namespace qor::tessiv::utility
