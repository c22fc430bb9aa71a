#pragma once

// The exact texts of the localisation besides the generated names: file
// names, warnings and the errors of the lookups.

#include "qor/lrplugin/request_handling/utility/Localization.hpp"

namespace qor::lrplugin::request_handling::utility::localization::texts {

using enum Language;

// clang-format off
// Language codes of the translation file names.
inline const std::map<Language, std::string> FILE_CODES = {
  {ENGLISH, "en"}, {GERMAN, "de"}, {ITALIAN, "it"}, {FRENCH, "fr"}, {SPANISH, "es"}};

// The tagger folders whose translation files are read, in this order.
inline constexpr char const* TAGGER_FOLDERS[] = {
  "PictureTraitTagger", "SceneContentTagger", "PortraitTagger", "AppealTagger"};

inline constexpr char const* FILE_PREFIX  = "translation_";
inline constexpr char const* FILE_SUFFIX  = ".csv";

inline constexpr char const* LOG_SCOPE    = "localization";
inline constexpr char const* LOG_FUNCTION = "initializeLocalization";
inline constexpr char const* MISSING_FOLDER       = "Warning: Missing tagger data directory: ";
inline constexpr char const* MISSING_FILE         = "Warning: Missing translations file: ";
inline constexpr char const* LINE_WITHOUT_COMMA   = "Warning: Error in translations file ";

inline constexpr char const* MISSING_STRING               = "Missing localized string: ";
inline constexpr char const* MISSING_STRING_FOR_LANGUAGE  = "Missing localized string for language: ";
inline constexpr char const* MISSING_ANNOTATION           = "Missing translation of annotation: ";
inline constexpr char const* MISSING_ANNOTATION_LANGUAGE  = "Missing translation of annotation ";
inline constexpr char const* FOR_LANGUAGE                 = " for language: ";
// clang-format on

}  // namespace qor::lrplugin::request_handling::utility::localization::texts
