/*
 * Holds the fixed interface texts for five languages and the annotation translations read from
 * files, and looks both up. initializeLocalization fills the global LOCALIZED_ANNOTATIONS from the
 * data folder, reading one file of "tag,translation" lines for each tagger folder and language
 * code. localize and localizeAnnotation throw when a text is missing, while annotationLabel falls
 * back to the tag name. The overloads without a table use the global one, so they see only what
 * initializeLocalization has already loaded.
 */
#include "qor/lrplugin/request_handling/utility/Localization.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "LocalizationTexts.hpp"
#include "ServerLog.hpp"

namespace qor::lrplugin::request_handling::utility::localization {

using enum Language;
using enum LocalizedStringIdentifier;

// Italian MORNING is "Mattina": "Pomeriggio" is the afternoon.
// clang-format off
const std::map<LocalizedStringIdentifier, LanguageTexts> LOCALIZED_STRINGS = {
  {PERSON,        {{ENGLISH, "Person"},        {GERMAN, "Person"},     {ITALIAN, "Persona"},        {FRENCH, "Personne"},          {SPANISH, "Persona"}}},
  {GROUP,         {{ENGLISH, "Group"},         {GERMAN, "Gruppe"},     {ITALIAN, "Gruppo"},         {FRENCH, "Groupe"},            {SPANISH, "Grupo"}}},
  {SEQUENCE,      {{ENGLISH, "Sequence"},      {GERMAN, "Fotoserie"},  {ITALIAN, "Sequenza"},       {FRENCH, "Séquence"},          {SPANISH, "Secuencia"}}},
  {NIGHT,         {{ENGLISH, "Night"},         {GERMAN, "Nacht"},      {ITALIAN, "Notte"},          {FRENCH, "Nuit"},              {SPANISH, "Noche"}}},
  {EARLY_MORNING, {{ENGLISH, "Early morning"}, {GERMAN, "Morgens"},    {ITALIAN, "Mattina presto"}, {FRENCH, "Début de matinée"},  {SPANISH, "Mañana temprano"}}},
  {MORNING,       {{ENGLISH, "Morning"},       {GERMAN, "Vormittag"},  {ITALIAN, "Mattina"},        {FRENCH, "Matin"},             {SPANISH, "Mañana"}}},
  {NOON,          {{ENGLISH, "Noon"},          {GERMAN, "Mittag"},     {ITALIAN, "Mezzogiorno"},    {FRENCH, "Midi"},              {SPANISH, "Mediodía"}}},
  {AFTERNOON,     {{ENGLISH, "Afternoon"},     {GERMAN, "Nachmittag"}, {ITALIAN, "Pomeriggio"},     {FRENCH, "Après-midi"},        {SPANISH, "Tarde"}}},
  {EVENING,       {{ENGLISH, "Evening"},       {GERMAN, "Abend"},      {ITALIAN, "Sera"},           {FRENCH, "Soir"},              {SPANISH, "Final de la tarde"}}},
};
// clang-format on

AnnotationTranslations LOCALIZED_ANNOTATIONS;

namespace {

void _warn(int line, std::string const& text) {
  detail::logError(texts::kLogScope, texts::kLogFunction, line, text);
}

std::string _quoted(std::filesystem::path const& path) { return "\"" + path.string() + "\""; }

// Any error while reading the status, such as a denied parent folder, counts as missing, so the
// folder is skipped with a warning instead of throwing.
bool _exists(std::filesystem::path const& path) {
  std::error_code error;
  std::filesystem::file_status const status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status);
}

void _readFile(std::filesystem::path const& file, Language language,
               AnnotationTranslations& translations) {
  std::ifstream stream(file, std::ios::binary);
  // A missing or unreadable file is only warned about, and the other files still load.
  if (!stream.is_open()) {
    _warn(__LINE__, std::string(texts::kMissingFile) + _quoted(file));
    return;
  }
  std::string line;
  while (std::getline(stream, line)) {
    if (line.empty()) {
      continue;
    }
    // The line is split at its first comma only, so a translation may contain commas: "dog,Hund,
    // Rüde" gives the tag "dog" and the text "Hund, Rüde". Empty lines are skipped without a word,
    // and a line without a comma is skipped with a warning.
    std::size_t const comma = line.find(',');
    if (comma == std::string::npos) {
      _warn(__LINE__, std::string(texts::kLineWithoutComma) + _quoted(file) + ": " + line);
      continue;
    }
    // emplace keeps a pair that an earlier line or file already named.
    translations[line.substr(0, comma)].emplace(language, line.substr(comma + 1));
  }
}

unsigned _number(Language language) { return static_cast<unsigned>(language); }

}  // namespace

// An unknown language gives an empty code rather than an exception.
std::string languageFileCode(Language language) {
  auto const code = texts::kFileCodes.find(language);
  return code == texts::kFileCodes.end() ? std::string() : code->second;
}

void loadAnnotationTranslations(std::string const& dataFolder,
                                AnnotationTranslations& translations) {
  // Folder order decides which text is kept when two tagger folders translate the same tag for one
  // language.
  for (std::string_view const taggerFolder : texts::kTaggerFolders) {
    std::filesystem::path const folder = std::filesystem::path(dataFolder) / taggerFolder;
    if (!_exists(folder)) {
      _warn(__LINE__, std::string(texts::kMissingFolder) + _quoted(folder));
      continue;
    }
    for (auto const& [language, code] : texts::kFileCodes) {
      _readFile(folder / (std::string(texts::kFilePrefix) + code + std::string(texts::kFileSuffix)),
                language, translations);
    }
  }
}

// The global table is added to and never cleared, so a second call keeps every translation that
// was loaded earlier.
void initializeLocalization(std::string const& dataFolder) {
  loadAnnotationTranslations(dataFolder, LOCALIZED_ANNOTATIONS);
}

// Two lookups, each of which throws. An unknown identifier is named by its number, and a missing
// language by both numbers, e.g. identifier 3 for language 2.
std::string localize(LocalizedStringIdentifier identifier, Language language) {
  auto const names = LOCALIZED_STRINGS.find(identifier);
  std::string const number = std::to_string(static_cast<std::uint32_t>(identifier));
  if (names == LOCALIZED_STRINGS.end()) {
    throw std::runtime_error(std::string(texts::kMissingString) + number);
  }
  auto const text = names->second.find(language);
  if (text == names->second.end()) {
    throw std::runtime_error(std::string(texts::kMissingStringForLanguage) + number + " for " +
                             std::to_string(_number(language)));
  }
  return text->second;
}

std::string localizeAnnotation(AnnotationTranslations const& translations,
                               std::string const& tagName, Language language) {
  auto const languages = translations.find(tagName);
  if (languages == translations.end()) {
    throw std::runtime_error(std::string(texts::kMissingAnnotation) + tagName);
  }
  auto const text = languages->second.find(language);
  if (text == languages->second.end()) {
    throw std::runtime_error(std::string(texts::kMissingAnnotationLanguage) + tagName +
                             std::string(texts::kForLanguage) + std::to_string(_number(language)));
  }
  return text->second;
}

std::string localizeAnnotation(std::string const& tagName, Language language) {
  return localizeAnnotation(LOCALIZED_ANNOTATIONS, tagName, language);
}

// Never throws: an unknown tag, or a language without a translation, gives the tag name itself,
// e.g. "dog" when no German text was loaded.
std::string annotationLabel(AnnotationTranslations const& translations, std::string const& tagName,
                            Language language) {
  auto const languages = translations.find(tagName);
  if (languages == translations.end()) return tagName;
  auto const text = languages->second.find(language);
  return text == languages->second.end() ? tagName : text->second;
}

std::string annotationLabel(std::string const& tagName, Language language) {
  return annotationLabel(LOCALIZED_ANNOTATIONS, tagName, language);
}

}  // namespace qor::lrplugin::request_handling::utility::localization
