#pragma once

#include <string>
#include <unordered_map>

namespace qor::algorithms {

/// Plug-in name -> parameter name -> value text. The whole map of the
/// configuration is handed to every plug-in; each one reads its own entry.
using PluginParameters =
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

}  // namespace qor::algorithms
