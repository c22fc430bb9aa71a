#pragma once

// The exact texts of the localisation besides the generated names: file
// names, warnings and the errors of the lookups.

#include <string_view>

#include "qor/lrplugin/request_handling/utility/Localization.hpp"

namespace qor::lrplugin::request_handling::utility::localization::texts {

using enum Language;

// clang-format off
// Language codes of the translation file names.
inline const std::map<Language, std::string> kFileCodes = {
  {ENGLISH, "en"}, {GERMAN, "de"}, {ITALIAN, "it"}, {FRENCH, "fr"}, {SPANISH, "es"}};

// The tagger folders whose translation files are read, in this order.
inline constexpr std::string_view kTaggerFolders[]           = {
  "PictureTraitTagger", "SceneContentTagger", "PortraitTagger", "AppealTagger"};

inline constexpr std::string_view kFilePrefix                = "translation_";
inline constexpr std::string_view kFileSuffix                = ".csv";

inline constexpr std::string_view kLogScope                  = "localization";
inline constexpr std::string_view kLogFunction               = "initializeLocalization";
inline constexpr std::string_view kMissingFolder             = "Warning: Missing tagger data directory: ";
inline constexpr std::string_view kMissingFile               = "Warning: Missing translations file: ";
inline constexpr std::string_view kLineWithoutComma          = "Warning: Error in translations file ";

inline constexpr std::string_view kMissingString             = "Missing localized string: ";
inline constexpr std::string_view kMissingStringForLanguage  = "Missing localized string for language: ";
inline constexpr std::string_view kMissingAnnotation         = "Missing translation of annotation: ";
inline constexpr std::string_view kMissingAnnotationLanguage = "Missing translation of annotation ";
inline constexpr std::string_view kForLanguage               = " for language: ";
// clang-format on

}  // namespace qor::lrplugin::request_handling::utility::localization::texts
