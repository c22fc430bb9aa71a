#pragma once

// File names and messages of plug-in loading, kept together for
// proof-reading.

namespace qor::algorithms::texts {

inline constexpr const char* PATH_SEPARATOR = "/";
inline constexpr const char* LIBRARY_PREFIX = "lib";
inline constexpr const char* LIBRARY_SUFFIX = ".so";
inline constexpr const char* FACTORY_ALIAS = "create_plugin_object";

inline constexpr const char* LIBRARY_NOT_FOUND = "Library not found: ";
inline constexpr const char* MAPPER_LIBRARY_NOT_FOUND = "Plugin library not found: ";
inline constexpr const char* COULD_NOT_LOAD = "Could not load ";
inline constexpr const char* BAD_FUNCTION_CALL_IN = "Bad function call in ";
inline constexpr const char* LIBRARY = "Library ";
inline constexpr const char* MISSING_FACTORY_SUFFIX =
    " is missing function 'create_plugin_object'!";
inline constexpr const char* NOT_LOADED_SUFFIX = " not loaded!";
inline constexpr const char* ALREADY_LOADED_SUFFIX = " already loaded!";
inline constexpr const char* NO_EXECUTABLE_PATH = "Could not determine executable path";
inline constexpr const char* NO_REAL_EXECUTABLE_PATH = "Could not determine real executable path";

}  // namespace qor::algorithms::texts
