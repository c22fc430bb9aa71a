#pragma once

#include <cstdint>
#include <map>
#include <string>

// Texts the user sees in Lightroom, in five languages: the names the server
// generates itself (LOCALIZED_STRINGS, compiled in) and the names of the tags
// that taggers assign (LOCALIZED_ANNOTATIONS, read once at start-up from the
// translation files in the taggers' data folders).
//
// Both tables are filled before any worker starts and only read afterwards,
// from any thread, without a lock.

namespace qor::lrplugin::request_handling::utility::localization {

// Values 1 to 5; no other value has texts.
enum class Language : std::uint8_t {
  ENGLISH = 1,
  GERMAN = 2,
  ITALIAN = 3,
  FRENCH = 4,
  SPANISH = 5,
};

// The names the server generates.
enum class LocalizedStringIdentifier : std::uint32_t {
  PERSON = 0,
  GROUP = 1,
  SEQUENCE = 2,
  NIGHT = 3,
  EARLY_MORNING = 4,
  MORNING = 5,
  NOON = 6,
  AFTERNOON = 7,
  EVENING = 8,
};

using LanguageTexts = std::map<Language, std::string>;
// tag name (compared bytewise) -> language -> translation
using AnnotationTranslations = std::map<std::string, LanguageTexts>;

extern const std::map<LocalizedStringIdentifier, LanguageTexts> LOCALIZED_STRINGS;
extern AnnotationTranslations LOCALIZED_ANNOTATIONS;

// The code of a language in the translation file names ("en", "de", "it",
// "fr", "es"); empty for any other value.
std::string languageFileCode(Language language);

// Reads the translation files "translation_<code>.csv" of the tagger folders
// "PictureTraitTagger", "SceneContentTagger", "PortraitTagger" and
// "AppealTagger" under `dataFolder`, in this order and each in the language
// order en, de, it, fr, es, and adds every (tag name, language) pair that
// `translations` does not hold yet: the first line that names a pair wins.
// A line is split at its first comma (tag name before it, the rest after it,
// commas and a carriage return kept); empty lines are skipped. A missing
// folder or file and a line without a comma write a warning to the "err" log
// and are skipped. Throws nothing for missing or bad files.
void loadAnnotationTranslations(std::string const& dataFolder,
                                AnnotationTranslations& translations);

// loadAnnotationTranslations into LOCALIZED_ANNOTATIONS. Called once on the
// main thread at start-up, before the workers start.
void initializeLocalization(std::string const& dataFolder);

// A copy of the text of `identifier` in `language`. Throws std::runtime_error
// "Missing localized string: " + identifier, or "Missing localized string for
// language: " + identifier + " for " + language (numbers in decimal).
std::string localize(LocalizedStringIdentifier identifier, Language language);

// A copy of the translation of `tagName` in `language` from `translations`.
// Throws std::runtime_error "Missing translation of annotation: " + tagName,
// or "Missing translation of annotation " + tagName + " for language: " +
// language in decimal.
std::string localizeAnnotation(AnnotationTranslations const& translations,
                               std::string const& tagName, Language language);

// The same from LOCALIZED_ANNOTATIONS.
std::string localizeAnnotation(std::string const& tagName, Language language);

// The name a tag is shown under in `language`: its translation from
// `translations`, or the tag's own name when it has none in that language
// (only four taggers ship translation files). Throws nothing of its own.
std::string annotationLabel(AnnotationTranslations const& translations, std::string const& tagName,
                            Language language);

// The same from LOCALIZED_ANNOTATIONS.
std::string annotationLabel(std::string const& tagName, Language language);

}  // namespace qor::lrplugin::request_handling::utility::localization
