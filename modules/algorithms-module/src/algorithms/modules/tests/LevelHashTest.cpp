// The level hash mappers: codes, training, and the model file, through the
// plug-in libraries where the engine would use them.

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "LevelHashITQ.hpp"
#include "LevelHashNormITQ.hpp"
#include "PluginTestSupport.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace level_hash_test {

using fe::Descriptor;
using mapping::bitcodes::LevelHash;
using mapping::bitcodes::LevelHashITQ;
using mapping::bitcodes::LevelHashNormITQ;
using mapping::bitcodes::Mapper;

// Gives the raw in-memory bytes of the floats, with no separators, so a model file carries its
// values exactly as they are. Three floats become twelve bytes.
std::string _floats(std::vector<float> const& values) {
  return std::string(reinterpret_cast<char const*>(values.data()), values.size() * sizeof(float));
}

// A model file: name line, four header lines, then the values as they are.
std::string _model(std::string const& header, std::vector<float> const& projection,
                   std::vector<float> const& thresholds) {
  // The header must bring its own newlines. The projection rows follow it directly, with the
  // thresholds right after them, and nothing marks where one block ends and the next begins.
  return "LevelHashMapper\n" + header + _floats(projection) + _floats(thresholds);
}

// Row d of 16 has 1 at place d; every row's thresholds are -1, 0 and 1.
std::string _unitModel() {
  // Row d picks descriptor value d, so the projection of dimension d is the descriptor's own
  // value. The header sets 32 bits, 2 bits per dimension, 16 dimensions and a length of 16, which
  // gives four levels and three thresholds per dimension.
  std::vector<float> projection(16 * 16, 0.0f);
  for (int d = 0; d < 16; ++d) projection[d * 16 + d] = 1.0f;
  std::vector<float> thresholds;
  for (int d = 0; d < 16; ++d) thresholds.insert(thresholds.end(), {-1.0f, 0.0f, 1.0f});
  return _model("#32\n#2\n#16\n#16\n", projection, thresholds);
}

std::vector<Descriptor<float>> _randomDescriptors(int count, int length, float scale,
                                                  unsigned seed) {
  // A fixed seed makes each call repeat the same descriptors. The values are normal, with spread
  // `scale` and mean 0.3 × scale, so the data is not centred on zero.
  std::mt19937 generator(seed);
  std::normal_distribution<float> normal;
  std::vector<Descriptor<float>> descriptors;
  for (int i = 0; i < count; ++i) {
    std::vector<float> values(length);
    for (float& v : values) v = normal(generator) * scale + 0.3f * scale;
    descriptors.emplace_back(values);
  }
  return descriptors;
}

// Writes each byte as two upper-case hex digits, with single spaces between bytes. For example,
// bytes 0x80 and 0x03 give "80 03".
std::string _hex(std::vector<char> const& code) {
  static char const digits[] = "0123456789ABCDEF";
  std::string text;
  for (char const byte : code) {
    auto const b = static_cast<unsigned char>(byte);
    if (!text.empty()) text += ' ';
    text += {digits[b >> 4], digits[b & 15]};
  }
  return text;
}

class LevelHashTest : public ::testing::Test {
 protected:
  // With the default name, every call rewrites the same file. Loops that write then load in turn
  // rely on each load finishing before the next write.
  std::string fileWith(std::string const& content, std::string const& name = "model") {
    std::string const path = (folder.path() / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // gtest builds a new fixture for each test, so each test gets its own folder.
  qor::testing::TempFolder folder{"level-hash"};
};

// Each dimension takes two bits, highest first, and dimension 0 fills the top bits of byte 0.
TEST_F(LevelHashTest, CodesPackTheLevelsOfDimensionZeroFirst) {
  auto const mapper = testing::loadPlugin<Mapper>("LevelHashMapper");
  mapper->load(fileWith(_unitModel()));
  struct CodeCase {
    float first;
    std::string code;
  };
  // A projection equal to a threshold takes the lower level.
  CodeCase const cases[] = {
      {0.5f, "80 00 00 00"}, {0.0f, "40 00 00 00"}, {1.5f, "C0 00 00 00"}, {-1.0f, "00 00 00 00"}};
  for (CodeCase const& c : cases) {
    std::vector<float> descriptor(16, -2.0f);
    descriptor[0] = c.first;
    // The other dimensions are -2, below every threshold, so they sit at level 0. A value of 0.5
    // lies above -1 and 0 but not above 1, giving level 2 (binary 10) and byte 0x80. A value of
    // 1.5 gives level 3 and 0xC0.
    EXPECT_EQ(_hex(mapper->compute(descriptor)), c.code) << c.first;
  }
  std::vector<float> lastHigh(16, -2.0f);
  lastHigh[15] = 3.0f;
  lastHigh[4] = 0.5f;
  // Dimension 4 is the first of byte 1, and level 2 there gives 0x80. Dimension 15 is the last of
  // byte 3, and 3.0 gives level 3 in its low two bits, so 0x03.
  EXPECT_EQ(_hex(mapper->compute(lastHigh)), "00 80 00 03");
}

TEST_F(LevelHashTest, BothMappersRefuseDescriptorsOfAnotherLength) {
  for (char const* name : {"LevelHashMapper", "LevelHashMapperNormalized"}) {
    auto const mapper = testing::loadPlugin<Mapper>(name);
    mapper->load(fileWith(_unitModel()));
    // A 15-value descriptor against a 16-value model must fail. Both plugins must give the same
    // exact text, including the space before the newline.
    EXPECT_EQ(testing::errorText([&] { mapper->compute(std::vector<float>(15, 0.0f)); }),
              "LevelHash::compute() - size mismatch - my guess: bc.model file out of date \n")
        << name;
  }
}

TEST_F(LevelHashTest, NormalisingMapperIgnoresTheDescriptorsScale) {
  auto const mapper = testing::loadPlugin<Mapper>("LevelHashMapperNormalized");
  mapper->load(fileWith(_unitModel()));
  for (auto const& descriptor : _randomDescriptors(20, 16, 1.0f, 3)) {
    std::vector<float> scaled = descriptor.values;
    for (float& value : scaled) value *= 37.0f;
    // Multiplying by 37 must not change any code, so the code depends only on the descriptor's
    // direction.
    EXPECT_EQ(mapper->compute(scaled), mapper->compute(descriptor.values));
  }
}

TEST_F(LevelHashTest, TrainingGivesUnitRowsAndAscendingThresholds) {
  LevelHashITQ mapper;
  // The defaults give 16 dimensions of 4 levels, so each of the 16 rows needs 40 weights and 3
  // thresholds.
  mapper.train(_randomDescriptors(300, 40, 1.0f, 5));
  ASSERT_EQ(mapper.projection().size(), 16u);
  ASSERT_EQ(mapper.thresholds().size(), 16u);
  for (auto const& row : mapper.projection()) {
    ASSERT_EQ(row.size(), 40u);
    double norm = 0.0;
    // The squared norm is summed in double so the 1e-5 tolerance checks the rows rather than float
    // rounding.
    for (float const value : row) norm += value * value;
    EXPECT_NEAR(norm, 1.0, 1e-5);
  }
  for (auto const& row : mapper.thresholds()) {
    ASSERT_EQ(row.size(), 3u);
    EXPECT_LE(row[0], row[1]);
    EXPECT_LE(row[1], row[2]);
  }
}

// The normalising mapper learned its thresholds on the descriptors as given
// but compared them with projections of the normalised ones, so descriptors
// of a large norm all fell into one level of every dimension.
TEST_F(LevelHashTest, NormalisingMapperLearnsThresholdsOnNormalisedDescriptors) {
  LevelHashNormITQ mapper;
  // The descriptors have norms far above 1, with mean 15 and spread 50 per value.
  auto const descriptors = _randomDescriptors(400, 32, 50.0f, 11);
  mapper.train(descriptors);
  for (auto const& row : mapper.thresholds()) {
    // A unit row dotted with a normalised descriptor has magnitude at most 1. Thresholds learned
    // on those projections must therefore lie within [-1, 1].
    for (float const threshold : row) EXPECT_LE(std::fabs(threshold), 1.0f);
  }
  std::vector<std::set<int>> levels(16);
  for (auto const& descriptor : descriptors) {
    std::vector<char> const code = mapper.compute(descriptor.values);
    for (int d = 0; d < 16; ++d) {
      // Reads the level of dimension d from byte d/4, shifted by 6 − 2·(d mod 4). For d = 5 that
      // is byte 1, shifted by 4.
      levels[d].insert((static_cast<unsigned char>(code[d / 4]) >> (6 - 2 * (d % 4))) & 3);
    }
  }
  // All four levels must occur in every dimension across the 400 descriptors.
  for (int d = 0; d < 16; ++d) EXPECT_EQ(levels[d].size(), 4u) << "dimension " << d;
}

TEST_F(LevelHashTest, TrainingRefusesTooFewValues) {
  LevelHashITQ mapper;
  EXPECT_EQ(testing::errorText([&] { mapper.train({}); }),
            "[ERROR] Passed an empty descriptor to trainProjection function.");
  // Thirty descriptors of length 15 cannot fill 16 dimensions, and the message gives both counts.
  EXPECT_EQ(testing::errorText([&] { mapper.train(_randomDescriptors(30, 15, 1.0f, 1)); }),
            "[ERROR] Given descriptor got insufficient dimension (15 VS 16)");
}

TEST_F(LevelHashTest, ParametersSetTheCounts) {
  LevelHashITQ mapper;
  EXPECT_EQ(mapper.numberOfDimensions(), 16u);
  EXPECT_EQ(mapper.numberOfLevels(), 4u);
  // 16 dimensions × 2 bits make 32 bits, which is 4 bytes.
  EXPECT_EQ(mapper.codeBytes(), 4u);
  // No model yet: no length to compare.
  EXPECT_EQ(mapper.descriptorLength(), 0u);
  // With 0 bits per dimension, the code stays 32 bits (4 bytes), there is 1 level (2⁰), and there
  // are no dimensions.
  mapper.setParameters(32, 0);
  EXPECT_EQ(mapper.numberOfDimensions(), 0u);
  EXPECT_EQ(mapper.codeBytes(), 4u);
  EXPECT_EQ(mapper.numberOfLevels(), 1u);
}

TEST_F(LevelHashTest, WrittenModelLoadsIntoThePluginWithEqualCodes) {
  LevelHashITQ trained;
  auto const descriptors = _randomDescriptors(200, 100, 1.0f, 9);
  trained.train(descriptors);
  std::string const path = (folder.path() / "trained.bc.model").string();
  trained.write(path);

  std::string const content = ::qor::testing::readFile(path);
  std::string const header = "LevelHashMapper\n#32\n#2\n#16\n#100\n";
  EXPECT_EQ(content.substr(0, header.size()), header);
  // After the header come 16 rows of 100 weights and 16 × 3 thresholds, all at 4 bytes each: 6592
  // bytes.
  EXPECT_EQ(content.size(), header.size() + (16 * 100 + 16 * 3) * sizeof(float));

  auto const loaded = testing::loadPlugin<Mapper>("LevelHashMapper");
  loaded->load(path);
  for (auto const& descriptor : descriptors) {
    // The plugin reading the written file must give exactly the codes of the mapper that trained
    // it.
    EXPECT_EQ(loaded->compute(descriptor.values), trained.compute(descriptor.values));
  }
  LevelHashITQ again;
  again.load(path);
  // Exact equality requires the written floats to read back bit for bit.
  EXPECT_EQ(again.projection(), trained.projection());
  EXPECT_EQ(again.thresholds(), trained.thresholds());
}

// A file shorter than its header promises, or with a header that is not
// "#" and a number, was loaded with zeros or old counts, so wrong codes were
// stored for every photo.
TEST_F(LevelHashTest, LoadRefusesModelsThatDoNotHoldWhatTheirHeaderSays) {
  std::string const complete = _unitModel();
  std::vector<float> const none;
  struct LoadCase {
    std::string content;
    std::string error;  // after "LevelHash::load() - ", naming the file
  };
  LoadCase const cases[] = {
      {complete.substr(0, complete.size() - 1), "is shorter than its header promises"},
      {complete.substr(0, 40), "is shorter than its header promises"},
      {_model("32\n#2\n#16\n#16\n", none, none), "Header line 2"},
      {_model("#32\n#two\n#16\n#16\n", none, none), "Header line 3"},
      {_model("#32\n#2\n#16\n", none, none), "Header line 5"},
      {_model("#32\n#2\n#16\n#0\n", none, none), "descriptor length must be above 0"},
      {_model("#32\n#2\n#0\n#16\n", none, none), "do not make a code"},
      {_model("#32\n#40\n#16\n#16\n", none, none), "do not make a code"},
      {"", "Header line 2"},
  };
  for (LoadCase const& c : cases) {
    std::string const path = fileWith(c.content);
    LevelHashITQ mapper;
    std::string const error = testing::errorText([&] { mapper.load(path); });
    // An rfind at position 0 checks that the error begins with the prefix.
    EXPECT_EQ(error.rfind("LevelHash::load() - ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
    // A refused load must leave the mapper without a projection.
    EXPECT_TRUE(mapper.projection().empty());
  }
  std::string const absent = (folder.path() / "absent").string();
  EXPECT_EQ(testing::errorText([&] { LevelHashITQ().load(absent); }),
            "LevelHash::load() - Could not open file \"" + absent + "\".\n");
  // Another name in the first line, and a hexadecimal length, load alike.
  std::string renamed = _unitModel();
  // The first line is not compared with the plugin's name.
  renamed.replace(0, renamed.find('\n'), "SomethingElse");
  // The replace starts at the second "#16", the descriptor length, and writes "#0x10". That is 16
  // in hexadecimal, so the model still loads with 16 rows.
  renamed.replace(renamed.find("#16\n#16\n") + 4, 3, "#0x10");
  LevelHashITQ mapper;
  mapper.load(fileWith(renamed));
  EXPECT_EQ(mapper.projection().size(), 16u);
}

// A projection or threshold that is not a finite number was loaded, and that
// dimension gave every descriptor the same level.
TEST_F(LevelHashTest, LoadRefusesValuesThatAreNotFinite) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  std::vector<float> projection(16 * 16, 0.0f);
  for (int d = 0; d < 16; ++d) projection[d * 16 + d] = 1.0f;
  std::vector<float> thresholds;
  for (int d = 0; d < 16; ++d) thresholds.insert(thresholds.end(), {-1.0f, 0.0f, 1.0f});
  struct BadCase {
    bool inProjection;
    std::size_t at;
    float value;
  };
  // Index 255 is the last projection weight, index 47 is the last of the 48 thresholds, and index
  // 20 is the middle threshold of dimension 6.
  for (BadCase const& c : {BadCase{true, 0, nan}, BadCase{true, 255, inf}, BadCase{false, 47, -inf},
                           BadCase{false, 20, nan}}) {
    std::vector<float> p = projection;
    std::vector<float> t = thresholds;
    (c.inProjection ? p : t)[c.at] = c.value;
    std::string const path = fileWith(_model("#32\n#2\n#16\n#16\n", p, t));
    LevelHashITQ mapper;
    EXPECT_EQ(
        testing::errorText([&] { mapper.load(path); }),
        "LevelHash::load() - File \"" + path + "\" holds a value that is not a finite number.\n")
        << c.at;
    // A refused load leaves the mapper with no projection.
    EXPECT_TRUE(mapper.projection().empty());
  }
}

// The generated models made codes of 32 bits, while their tables' names (and
// the edition's assignments) say 128 and 256 bits of 4-bit levels, so every
// code distance was "uncomputable". Each model now makes the code its table
// names.
TEST_F(LevelHashTest, GeneratedModelsMakeTheCodesOfTheirTables) {
  struct GeneratedCase {
    std::string plugin;
    std::string table;
    unsigned bits;
    unsigned bitsPerDimension;
    std::size_t descriptorLength;
  };
  GeneratedCase const cases[] = {
      {"LevelHashMapper", "LevelHashMapper_ColorHistogramExtractor_C128Q4", 128, 4, 64},
      {"LevelHashMapperNormalized", "LevelHashMapperNormalized_SceneEmbeddingExtractor_C256Q4", 256,
       4, 1024},
  };
  for (GeneratedCase const& c : cases) {
    std::string const path = testing::PLUGIN_BASE + "/bitcodePlugins/" + c.table + ".bc.model";
    std::string const content = ::qor::testing::readFile(path);
    // 128 bits at 4 bits per dimension give 32 dimensions, and 256 bits give 64.
    unsigned const dimensions = c.bits / c.bitsPerDimension;
    std::string const header =
        c.plugin + "\n#" + std::to_string(c.bits) + "\n#" + std::to_string(c.bitsPerDimension) +
        "\n#" + std::to_string(dimensions) + "\n#" + std::to_string(c.descriptorLength) + "\n";
    EXPECT_EQ(content.substr(0, header.size()), header) << c.table;
    // Each dimension stores its row of weights plus 2⁴ − 1 = 15 thresholds, at 4 bytes each. For
    // the first model that is 32 × (64 + 15) × 4 = 10112 bytes.
    EXPECT_EQ(content.size(), header.size() + dimensions * (c.descriptorLength + 15) * 4)
        << c.table;

    auto const mapper = testing::loadPlugin<Mapper>(c.plugin);
    mapper->load(path);
    EXPECT_EQ(mapper->numberOfBits(), c.bits) << c.table;
    EXPECT_EQ(mapper->bitsPerDimension(), c.bitsPerDimension) << c.table;
    EXPECT_EQ(mapper->descriptorLength(), c.descriptorLength) << c.table;
    // Codes are bits/8 bytes long: 16 for the first model and 32 for the second.
    EXPECT_EQ(mapper->compute(std::vector<float>(c.descriptorLength, 0.5f)).size(), c.bits / 8)
        << c.table;
    // A length of 684 matches neither model (64 or 1024), so both must refuse it.
    EXPECT_EQ(testing::errorText([&] { mapper->compute(std::vector<float>(684, 0.5f)); }),
              "LevelHash::compute() - size mismatch - my guess: bc.model file out of date \n");
  }
}

}  // namespace level_hash_test
}  // namespace qor::algorithms
