// Annotation definition files: the parser, its schema, and the files the
// build ships.

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginTestSupport.hpp"
#include "TaggingTestSupport.hpp"
#include "qor/testing/CommaLocale.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace xml_annotations_parser_test {

using testing::definitionFile;
using testing::vocabulary;
using utility::XmlAnnotationsParser;

using Names = std::vector<std::string>;

// Numbers each file labels0.xml, labels1.xml, ..., so every case of a loop gets its own file, and
// the error texts quote distinct paths.
class XmlAnnotationsParserTest : public ::testing::Test {
 protected:
  std::string fileWith(std::string const& content) {
    std::string const path =
        (folder.path() / ("labels" + std::to_string(files++) + ".xml")).string();
    // Written in binary mode, so the line breaks inside attributes reach the parser exactly as
    // given.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  qor::testing::TempFolder folder{"annotations"};
  int files = 0;
};

// The file's lines were joined with nothing between them, so an attribute
// that began a line ran into the text before it and the file was refused,
// and a list spread over lines lost the break between two names.
TEST_F(XmlAnnotationsParserTest, ReadsTheFileAsItIsLineBreaksIncluded) {
  // The index and associated attributes begin lines, and the associated list breaks between "b"
  // and "c"; the list must still split into the two names.
  std::string const path =
      fileWith(definitionFile("<leaf name=\"a\"\nindex=\"1\"\nassociated=\"b\nc\"/>\n<leaf "
                              "name=\"b\"/><leaf name=\"c\"/>"));
  auto const map = utility::loadTagsFromXml(path);
  EXPECT_EQ(map.getNode(1).name, "a");
  EXPECT_EQ(map.getNode("a").associated, (Names{"b", "c"}));
}

TEST_F(XmlAnnotationsParserTest, ReadsEveryAttributeAsDocumented) {
  // The comma numeric locale holds for the test's scope, so threshold "0.5" must read as 0.5
  // regardless of the locale.
  qor::testing::ScopedNumericLocale const comma(qor::testing::NumericLocale::comma);
  auto const map = vocabulary(R"(
      <group name="g%20h" index="3" threshold="0.5" global="true" entire_image="true"
             softmax-group="-2" hidden="true">
        <leaf name="x" associated="y  z" dismiss="y" required="z z" unassignable="true"
              deprecated="true"/>
        <leaf name="y" global="1" unassignable="1" entire_image="false"/>
        <leaf name="z"/>
      </group>)");
  // The name is kept as written; "%20" is not turned into a space.
  auto const& group = map.getNode("g%20h");
  EXPECT_TRUE(group.hasIndex);
  EXPECT_EQ(group.index, 3);
  EXPECT_TRUE(group.hasThreshold);
  EXPECT_EQ(group.threshold, 0.5f);
  EXPECT_TRUE(group.global);
  EXPECT_TRUE(group.entireImage);
  EXPECT_TRUE(group.hasSoftmaxGroup);
  EXPECT_EQ(group.softmaxGroup, -2);
  EXPECT_EQ(group.parent, nullptr);

  auto const& x = map.getNode("x");
  // A double space between names yields no empty name.
  EXPECT_EQ(x.associated, (Names{"y", "z"}));
  EXPECT_EQ(x.dismiss, (Names{"y"}));
  // Duplicates in a list are kept, so "z z" gives two entries.
  EXPECT_EQ(x.required, (Names{"z", "z"}));
  EXPECT_TRUE(x.unassignable);
  EXPECT_TRUE(x.deprecated);
  EXPECT_EQ(x.parent, &group);

  auto const& y = map.getNode("y");
  EXPECT_FALSE(y.global) << "only the text \"true\" counts";
  // Like global, unassignable="1" is not true, and y inherits neither flag from its group.
  EXPECT_FALSE(y.unassignable);
  EXPECT_FALSE(y.hasIndex);
  // Without an index attribute a node has index -1 and hasIndex false; the group's index does not
  // pass down.
  EXPECT_EQ(y.index, -1);
  EXPECT_FALSE(y.hasThreshold);
}

TEST_F(XmlAnnotationsParserTest, RefusesFilesWithTheirPath) {
  struct RefusedCase {
    std::string content;
    bool validate;
    // The validate flag builds the parser with or without the schema check, so the same unnamed
    // leaf gives a schema error in one case and the attribute reader's own error in the other.
    std::string error;  // "<path>" stands for the file's path
  };
  std::string const parse = "XmlAnnotationsParser::parse: ";
  // clang-format off
  RefusedCase const cases[] = {
      {"",                                                    true,  parse + "file is empty: \"<path>\""},
      {"<root",                                               true,  parse + "File could not be read: <path>"},
      {definitionFile("<leaf index=\"1\"/>"),                 true,  parse + "File does not validate: <path>"},
      {definitionFile("<leaf index=\"1\"/>"),                 false, "parseNodeAttributes: name empty"},
      {"<root xmlns=\"urn:other\"><leaf name=\"a\"/></root>", true,  parse + "File does not validate: <path>"},
      {definitionFile("<leaf name=\"a\" global=\"yes\"/>"),   true,  parse + "File does not validate: <path>"},
      {definitionFile("<group name=\"g\"/>"),                 true,  parse + "File does not validate: <path>"},
      {definitionFile("<leaf name=\"a\" dismiss=\"b\"/>"),    true,  "b has no corresponding node in tree!"},
      {definitionFile("<leaf name=\"a\" dismiss=\"a  a\"/>"), true,  " has no corresponding node in tree!"},
      {definitionFile("<leaf name=\"a\" required=\"a \"/>"),  true,  " has no corresponding node in tree!"},
      {definitionFile("<leaf name=\"a\" associated=\"a \"/>"), true, " has no corresponding node in tree!"},
      {definitionFile("<leaf name=\"a\" index=\"x\"/>"),      false, "stoi"},
  };
  // clang-format on
  for (RefusedCase const& c : cases) {
    std::string const path = fileWith(c.content);
    std::string expected = c.error;
    if (auto const at = expected.find("<path>"); at != std::string::npos) {
      // 6 is the length of "<path>", so the placeholder is swapped for the real path.
      expected.replace(at, 6, path);
    }
    XmlAnnotationsParser const parser(c.validate);
    EXPECT_EQ(testing::errorText([&] { parser.parse(path); }), expected) << c.content;
  }
  std::string const absent = (folder.path() / "absent.xml").string();
  // loadTagsFromXml reports a missing file as "file not found", not as a read or validation
  // failure.
  EXPECT_EQ(testing::errorText([&] { utility::loadTagsFromXml(absent); }),
            "XmlAnnotationsParser::parse: file not found: \"" + absent + "\"");
}

TEST_F(XmlAnnotationsParserTest, PassesOverCommentsAndForeignElements) {
  auto const map = vocabulary(R"(
      <!-- a comment -->
      <leaf name="a"/>
      <group name="g"><!-- inside --><leaf name="b"/></group>)");
  // Three nodes: leaf a, group g and leaf b; comments add none.
  EXPECT_EQ(map.nodes().size(), 3u);
}

// Each language's translation file in the tagger's data folder names every
// tag of `map` once, with a text.
void _expectTranslationOfEveryTag(std::string const& folder, tagging::AnnotationMap const& map) {
  // Five languages, each with its own translation_<code>.csv in the tagger's data folder.
  for (char const* code : {"en", "de", "it", "fr", "es"}) {
    std::ifstream file(testing::dataFile(folder + "/translation_" + code + ".csv"));
    ASSERT_TRUE(file) << folder << " " << code;
    std::map<std::string, std::string> translations;
    for (std::string line; std::getline(file, line);) {
      // Splitting at the first comma lets a translation contain commas but no tag name.
      auto const comma = line.find(',');
      ASSERT_NE(comma, std::string::npos) << line;
      // emplace fails on a name already seen, which flags a tag translated twice.
      EXPECT_TRUE(translations.emplace(line.substr(0, comma), line.substr(comma + 1)).second)
          << line;
      EXPECT_FALSE(line.substr(comma + 1).empty()) << line;
    }
    std::set<std::string> named;
    for (auto const& [name, text] : translations) named.insert(name);
    // Comparing the name sets catches tags without a translation and translations of names that
    // are not assignable tags.
    EXPECT_EQ(named, map.getAllAssignableNodesNames(true)) << folder << " " << code;
  }
}

// The vocabularies the build ships: the names the culling and the lookup
// table rely on, and a translation of every tag of the picture traits and
// the portraits.
TEST(ShippedAnnotationFilesTest, DefineWhatTheirTaggersAndReadersNeed) {
  auto const brightness =
      utility::loadTagsFromXml(testing::dataFile("BrightnessTagger/labels.xml"));
  // Indices 0 and 1 must carry these exact names.
  EXPECT_EQ(brightness.getNode(0).name, "underexposed");
  EXPECT_EQ(brightness.getNode(1).name, "overexposed");

  auto const traits = utility::loadTagsFromXml(testing::dataFile("PictureTraitTagger/labels.xml"));
  for (int index = 0; index <= 9; ++index) EXPECT_TRUE(traits.hasId(index)) << index;
  _expectTranslationOfEveryTag("PictureTraitTagger", traits);

  auto const colours = utility::loadTagsFromXml(testing::dataFile("ColorTagger/labels.xml"));
  for (int index = 0; index <= 11; ++index) EXPECT_TRUE(colours.hasId(index)) << index;
  // Besides 0 to 11, index 10000 must exist.
  EXPECT_TRUE(colours.hasId(10000));
  EXPECT_EQ(colours.getNode(9).name, "color_group_black");
  EXPECT_EQ(colours.getNode(10).name, "color_group_white");
  EXPECT_EQ(colours.getNode(11).name, "color_group_gray");

  // The portrait tagger's 31 indices, and the names the server looks up.
  auto const portraits = utility::loadTagsFromXml(testing::dataFile("PortraitTagger/labels.xml"));
  // The list has 31 indices (0 to 18, 20 to 24, 100 to 104, 1000 and 1001), with 19 absent.
  for (int const index : {0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,  12,  13,   14,  15,
                          16, 17, 18, 20, 21, 22, 23, 24, 100, 101, 102, 103, 104, 1000, 1001}) {
    EXPECT_TRUE(portraits.hasId(index)) << index;
  }
  // With 31 nodes and 31 distinct indices present, every node holds one of the listed indices.
  EXPECT_EQ(portraits.nodes().size(), 31u);
  EXPECT_EQ(portraits.getNode(100).name, "smile_score");
  EXPECT_EQ(portraits.getNode(101).name, "eyes_open_score");
  EXPECT_EQ(portraits.getNode(102).name, "overall_smile_score");
  EXPECT_EQ(portraits.getNode(103).name, "overall_eyes_open_score");
  EXPECT_EQ(portraits.getNode(104).name, "all_eyes_closed");
  EXPECT_EQ(portraits.getNode(1000).name, "frontal_face");
  _expectTranslationOfEveryTag("PortraitTagger", portraits);
}

}  // namespace xml_annotations_parser_test
}  // namespace qor::algorithms
