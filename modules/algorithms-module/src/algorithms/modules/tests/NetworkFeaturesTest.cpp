// The embedding of an image by a network, and the detector output-info file.

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/property_tree/json_parser/error.hpp>
#include <opencv2/core.hpp>

#include "NetworkTestSupport.hpp"
#include "qor/algorithms/fe/ExtractFeatures.hpp"
#include "qor/algorithms/tagging/DetectorOutputInfo.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace network_features_test {

using ::testing::ThrowsMessage;

// The last field of each entry is the output the extractor reads. "unlayered" leaves it empty to
// provoke the not-set error.
class ExtractFeaturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::configureFactory({{"embedding", "embedding", 224, "feature_vector"},
                               {"two", "embedding_two", 224, "feature_vector"},
                               {"renamed", "embedding_renamed", 224, "feature_vector"},
                               {"flat", "embedding_flat", 224, "feature_vector"},
                               {"batch", "embedding_batch", 224, "feature_vector"},
                               {"unlayered", "embedding", 224, ""}},
                              {});
  }
  // The factory is a shared instance, so it is reset after every test to keep one test's networks
  // out of the next.
  void TearDown() override { factory.reset(); }

  misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();
};

TEST_F(ExtractFeaturesTest, GivesTheNamedOutputOfOneImage) {
  cv::Mat photo(300, 400, CV_8UC3);
  cv::randu(photo, 0, 256);
  auto const features = fe::extractFeatures(photo, &factory, "embedding");
  // One image gives a batch of one vector of 1024 values, and its squared norm must be 1 within
  // 1e-4.
  EXPECT_EQ(*features->shape(), (testing::Shape{1, 1024}));
  double norm = 0.0;
  for (float const v : features->flattenAsFloat()) norm += v * v;
  EXPECT_NEAR(norm, 1.0, 1e-4);

  // The wrapper's photo in RGB at the network's size, which must fit.
  misc::ImageWrapper wrapper(photo);
  auto const viaWrapper = fe::extractFeatures(wrapper, &factory, "embedding");
  EXPECT_EQ(viaWrapper->shape()->size(), 2u);
  // The image is 200 wide against the network's 224, so it must be refused with status 100 rather
  // than scaled up.
  misc::ImageWrapper small(cv::Mat(300, 200, CV_8UC3, cv::Scalar::all(9)));
  try {
    fe::extractFeatures(small, &factory, "embedding");
    ADD_FAILURE() << "a photo narrower than the network's input was enlarged";
  } catch (error_handling::AlgorithmsException const& e) {
    EXPECT_EQ(e.statusCode(), 100u);
  }
}

TEST_F(ExtractFeaturesTest, RefusesOutputsThatAreNoFeatureVector) {
  cv::Mat const photo(224, 224, CV_8UC3, cv::Scalar::all(50));
  struct OutputCase {
    char const* network;
    std::string error;
  };
  // clang-format off
  OutputCase const cases[] = {
      {"two",       "Expected a single output from feature extraction network!"},
      {"renamed",   "Could not find feature output with name 'feature_vector'!"},
      {"flat",      "Expected a 2-Tensor as output from feature extraction network!"},
      {"batch",     "Expected batch size of 1 to be returned from the feature extraction network!"},
      {"unlayered", "NeuralNetworkParameters - 'layerUsedByFeatureExtractor' not set!"},
      {"unknown",   "NeuralNetFactory - Neural network parameters for neural net 'unknown' not found!"},
  };
  // clang-format on
  for (OutputCase const& c : cases) {
    // The thrown runtime_error's message must equal the case's text exactly. "unknown" is absent
    // from SetUp, so the factory itself refuses it.
    EXPECT_THAT([&] { fe::extractFeatures(photo, &factory, c.network); },
                ThrowsMessage<std::runtime_error>(c.error))
        << c.network;
  }
}

TEST(DetectorOutputInfoTest, NamesClassesByIndexTheFirstMemberWinning) {
  qor::testing::TempFolder folder;
  auto const write = [&](std::string const& name, std::string const& text) {
    std::string const path = folder.path() / name;
    std::ofstream(path) << text;
    return path;
  };
  using Classes = std::unordered_map<int, std::string>;
  // When a key repeats, the first value ("car") is kept and the later "bus" is dropped.
  EXPECT_EQ(tagging::parseOutputInfo(write("a.json", R"({"0": "people", "2": "car", "2": "bus"})")),
            (Classes{{0, "people"}, {2, "car"}}));
  // A key is read by its leading number, skipping leading spaces, so "12abc" gives 12 and " 7"
  // gives 7. A value is kept as its text, so 5 becomes "5" and {} becomes "".
  EXPECT_EQ(tagging::parseOutputInfo(write("b.json", R"({"12abc": 5, " 7": true, "3": {}})")),
            (Classes{{12, "5"}, {7, "true"}, {3, ""}}));
  EXPECT_TRUE(tagging::parseOutputInfo(write("c.json", "{}")).empty());
  EXPECT_TRUE(tagging::parseOutputInfo(write("d.json", "[]")).empty());
  // The array's element has no numeric key, so it is refused, as is the key "car".
  EXPECT_THROW(tagging::parseOutputInfo(write("e.json", R"(["people"])")), std::invalid_argument);
  EXPECT_THROW(tagging::parseOutputInfo(write("f.json", R"({"car": "car"})")),
               std::invalid_argument);
  // 99999999999 is out of range for an int.
  EXPECT_THROW(tagging::parseOutputInfo(write("g.json", R"({"99999999999": "x"})")),
               std::out_of_range);
  EXPECT_THROW(tagging::parseOutputInfo(write("h.json", R"({"0": )")),
               boost::property_tree::json_parser::json_parser_error);
  // A missing file fails the same way as broken JSON.
  EXPECT_THROW(tagging::parseOutputInfo((folder.path() / "missing.json").string()),
               boost::property_tree::json_parser::json_parser_error);
}

}  // namespace network_features_test
}  // namespace qor::algorithms
