// Localisation: the generated names and the tag translations read from the
// taggers' data folders.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "LogCapture.hpp"
#include "qor/lrplugin/request_handling/utility/Localization.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::lrplugin::request_handling::utility::localization {
namespace {

using qor::lrplugin::testing::LogCapture;

// Casts raw integers to the enums, so the tests can also pass values outside the named
// enumerators, such as identifier 9 or languages 0 and 6, which the missing-entry test uses to
// provoke the throws.
std::string _localize(std::uint32_t identifier, std::uint8_t language) {
  return localize(static_cast<LocalizedStringIdentifier>(identifier),
                  static_cast<Language>(language));
}

// Rows follow identifiers 0 to 8 and columns follow languages 1 to 5, so the expected text sits at
// expected[identifier][language - 1]; for example, identifier 4 with language 2 gives "Morgens".
TEST(LocalizeTest, EveryGeneratedNameInEveryLanguage) {
  // clang-format off
  std::vector<std::vector<std::string>> const expected = {
    {"Person",        "Person",     "Persona",        "Personne",         "Persona"},
    {"Group",         "Gruppe",     "Gruppo",         "Groupe",           "Grupo"},
    {"Sequence",      "Fotoserie",  "Sequenza",       "Séquence",         "Secuencia"},
    {"Night",         "Nacht",      "Notte",          "Nuit",             "Noche"},
    {"Early morning", "Morgens",    "Mattina presto", "Début de matinée", "Mañana temprano"},
    {"Morning",       "Vormittag",  "Mattina",        "Matin",            "Mañana"},
    {"Noon",          "Mittag",     "Mezzogiorno",    "Midi",             "Mediodía"},
    {"Afternoon",     "Nachmittag", "Pomeriggio",     "Après-midi",       "Tarde"},
    {"Evening",       "Abend",      "Sera",           "Soir",             "Final de la tarde"},
  };
  // clang-format on
  for (std::uint32_t identifier = 0; identifier < expected.size(); ++identifier) {
    // Languages start at 1 because language 0 has no entry and throws, as the next test shows.
    for (std::uint8_t language = 1; language <= 5; ++language) {
      EXPECT_EQ(_localize(identifier, language), expected[identifier][language - 1u])
          << identifier << " " << int{language};
    }
  }
}

// The Italian morning said "Pomeriggio", the afternoon.
TEST(LocalizeTest, ItalianMorningIsNotTheAfternoon) {
  // Identifier 5 is the "Morning" row and 7 the "Afternoon" row; language 3 is the Italian column.
  EXPECT_EQ(_localize(5, 3), "Mattina");
  EXPECT_EQ(_localize(7, 3), "Pomeriggio");
}

TEST(LocalizeTest, MissingEntriesThrowTheirTexts) {
  // Runs the call and returns the runtime_error's message, or a marker text when nothing is
  // thrown, so a call that does not throw fails the comparison with a readable value.
  auto const thrown = [](auto call) -> std::string {
    try {
      call();
    } catch (std::runtime_error const& e) {
      return e.what();
    }
    return "(nothing thrown)";
  };
  // Identifier 9 is one past the last row, so the lookup fails on the identifier and the message
  // names only the identifier.
  EXPECT_EQ(thrown([] { _localize(9, 1); }), "Missing localized string: 9");
  // Here the identifier exists but the language has no entry; the message gives the identifier
  // first and then the language, as the case of 8 and 6 shows.
  EXPECT_EQ(thrown([] { _localize(0, 0); }), "Missing localized string for language: 0 for 0");
  EXPECT_EQ(thrown([] { _localize(8, 6); }), "Missing localized string for language: 8 for 6");

  // Maps each tag to its text per language; "dog" has English only.
  AnnotationTranslations const translations = {{"dog", {{Language::ENGLISH, "dog"}}}};
  // An unknown tag and a known tag without the asked language throw different messages, and the
  // second one prints the language as its number, 4 for French.
  EXPECT_EQ(thrown([&] { localizeAnnotation(translations, "cat", Language::ENGLISH); }),
            "Missing translation of annotation: cat");
  EXPECT_EQ(thrown([&] { localizeAnnotation(translations, "dog", Language::FRENCH); }),
            "Missing translation of annotation dog for language: 4");
}

// Content clusters of tags without a translation (every colour, sharpness
// and exposure tag) failed the whole culling request; such a tag is now
// shown by its own name.
TEST(LocalizeTest, ATagWithoutATranslationIsLabelledByItsName) {
  // Unlike localizeAnnotation, annotationLabel does not throw: an unknown tag or a missing
  // language both give back the tag itself, and an empty tag gives an empty label.
  AnnotationTranslations const translations = {{"dog", {{Language::GERMAN, "Hund"}}}};
  struct Case {
    char const* tag;
    Language language;
    char const* label;
  };
  for (Case const& c :
       {Case{"dog", Language::GERMAN, "Hund"}, Case{"dog", Language::FRENCH, "dog"},
        Case{"brown", Language::GERMAN, "brown"}, Case{"", Language::ENGLISH, ""}}) {
    EXPECT_EQ(annotationLabel(translations, c.tag, c.language), c.label) << c.tag;
  }
}

// A data folder with the taggers' translation files, written byte for byte.
class TranslationFilesTest : public ::testing::Test {
 protected:
  // The file is named translation_<code>.csv inside the tagger's folder and is written in binary
  // mode, so "\r\n" reaches the loader unchanged on every platform.
  void write(std::string const& tagger, std::string const& code, std::string const& content) {
    std::filesystem::create_directories(folder_.path() / tagger);
    std::ofstream(folder_.path() / tagger / ("translation_" + code + ".csv"), std::ios::binary)
        << content;
  }
  // Loads into a fresh table, so each test sees only the files it wrote into its own temporary
  // folder.
  AnnotationTranslations load() {
    AnnotationTranslations translations;
    loadAnnotationTranslations(folder_.path().string(), translations);
    return translations;
  }
  // Builds paths the same way as the folder path given to the loader, so the expected warning
  // texts match the logged ones.
  std::string path(std::string const& relative) const {
    return (folder_.path() / relative).string();
  }

  qor::testing::TempFolder folder_{"localization"};
};

// The PictureTraitTagger "dog" is kept over the later SceneContentTagger "Köter", while the
// English "doggy" from another file joins the same tag's entry.
TEST_F(TranslationFilesTest, TheFirstPairWinsAcrossFilesAndFolders) {
  write("PictureTraitTagger", "de", "dog,Hund\n");
  write("SceneContentTagger", "de", "dog,Köter\ncat,Katze\n");
  write("SceneContentTagger", "en", "dog,doggy\n");
  AnnotationTranslations const translations = load();
  EXPECT_EQ(localizeAnnotation(translations, "dog", Language::GERMAN), "Hund");
  EXPECT_EQ(localizeAnnotation(translations, "dog", Language::ENGLISH), "doggy");
  EXPECT_EQ(localizeAnnotation(translations, "cat", Language::GERMAN), "Katze");
}

// Each line is split at its first comma: "a,b,c" gives "b,c", ",empty tag" gives the empty tag,
// "end,\r" keeps the carriage return as the text, and the final "last,line" counts even though no
// newline ends it.
TEST_F(TranslationFilesTest, LinesSplitAtTheFirstCommaAndKeepTheirBytes) {
  write("AppealTagger", "fr", "a,b,c\n,empty tag\nend,\r\nx,y\r\n\nno comma here\nlast,line");
  LogCapture log;
  AnnotationTranslations const translations = load();
  EXPECT_EQ(localizeAnnotation(translations, "a", Language::FRENCH), "b,c");
  EXPECT_EQ(localizeAnnotation(translations, "", Language::FRENCH), "empty tag");
  EXPECT_EQ(localizeAnnotation(translations, "end", Language::FRENCH), "\r");
  EXPECT_EQ(localizeAnnotation(translations, "x", Language::FRENCH), "y\r");
  EXPECT_EQ(localizeAnnotation(translations, "last", Language::FRENCH), "line");
  // Five tags are a, the empty tag, end, x and last; the blank line and the line without a comma
  // add nothing.
  EXPECT_EQ(translations.size(), 5u);
  EXPECT_TRUE(log.has("Warning: Error in translations file \"" +
                      path("AppealTagger/translation_fr.csv") + "\": no comma here"))
      << log.text();
}

// Only PortraitTagger/translation_es.csv exists, yet it still loads while each absent folder and
// file is warned about.
TEST_F(TranslationFilesTest, MissingFoldersAndFilesAreWarnedAboutAndSkipped) {
  write("PortraitTagger", "es", "smile,sonrisa\n");
  LogCapture log;
  AnnotationTranslations const translations = load();
  EXPECT_EQ(localizeAnnotation(translations, "smile", Language::SPANISH), "sonrisa");
  // Three of the taggers have no folder at all, so each gets a missing-directory warning instead
  // of per-file warnings.
  for (std::string const tagger : {"PictureTraitTagger", "SceneContentTagger", "AppealTagger"}) {
    EXPECT_TRUE(log.has("Warning: Missing tagger data directory: \"" + path(tagger) + "\""))
        << log.text();
  }
  for (std::string const code : {"en", "de", "it", "fr"}) {
    EXPECT_TRUE(log.has("Warning: Missing translations file: \"" +
                        path("PortraitTagger/translation_" + code + ".csv") + "\""))
        << log.text();
  }
  // The warnings carry the name of the function they came from.
  EXPECT_NE(log.text().find("[in localization::initializeLocalization:"), std::string::npos);
}

// initializeLocalization fills the table read by the overload of localizeAnnotation that takes no
// table; since only Italian was written, English throws.
TEST_F(TranslationFilesTest, InitializationFillsTheProcessTable) {
  write("PictureTraitTagger", "it", "blurry,sfocata\n");
  initializeLocalization(folder_.path().string());
  EXPECT_EQ(localizeAnnotation("blurry", Language::ITALIAN), "sfocata");
  EXPECT_THROW(localizeAnnotation("blurry", Language::ENGLISH), std::runtime_error);
}

}  // namespace
}  // namespace qor::lrplugin::request_handling::utility::localization
