#pragma once

// File names and messages of plug-in loading, kept together for
// proof-reading. A text that ends in a value is written up to that value; a
// text with a value inside it is a function that returns the whole text.

#include <string>
#include <string_view>

namespace qor::algorithms::texts {

// clang-format off
inline constexpr std::string_view kPathSeparator        = "/";
inline constexpr std::string_view kFactoryAlias         = "create_plugin_object";

inline constexpr std::string_view kLibraryNotFound       = "Library not found: ";
inline constexpr std::string_view kMapperLibraryNotFound = "Plugin library not found: ";
inline constexpr std::string_view kNoExecutablePath      = "Could not determine executable path";
inline constexpr std::string_view kNoRealExecutablePath  = "Could not determine real executable path";
// clang-format on

// "lib<name>.so".
inline std::string libraryFileName(std::string_view plugin) {
  return "lib" + std::string(plugin) + ".so";
}
inline std::string missingFactory(std::string_view library) {
  return "Library " + std::string(library) + " is missing function 'create_plugin_object'!";
}
inline std::string couldNotLoad(std::string_view library, std::string_view reason) {
  return "Could not load " + std::string(library) + ": " + std::string(reason);
}
inline std::string badFunctionCallIn(std::string_view library, std::string_view reason) {
  return "Bad function call in " + std::string(library) + ": " + std::string(reason);
}
inline std::string libraryNotLoaded(std::string_view library) {
  return "Library " + std::string(library) + " not loaded!";
}
inline std::string libraryAlreadyLoaded(std::string_view library) {
  return "Library " + std::string(library) + " already loaded!";
}

}  // namespace qor::algorithms::texts
