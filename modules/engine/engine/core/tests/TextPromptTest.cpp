// The text-prompt search: the test encoder reads a prompt of numbers as its
// descriptor, compared with the whole-image descriptors of one feature type.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesByTextDescriptionRequest.hpp"

namespace qor::tessiv::testing {
namespace text_prompt_test {

using namespace engine::messages;

// The handler's refusals begin their description with this, so the expected statuses below are
// built from it; the encoder's own refusal (111) is passed on without it.
constexpr char kPrefix[] = "RequestHandler: GetImagesByTextDescriptionRequest: ";
constexpr char kFeature[] = "FaceIdentityExtractor";

class TextPromptTest : public QueryTest {
 protected:
  void startWith(std::string const& encoder = "CoreTestTextEncoder") {
    EngineSettings s = querySettings();
    s.textEncoders = {"CoreTestTextEncoder"};
    // An empty name leaves the feature type with no encoder assigned while the encoder is still
    // loaded, which is how AFeatureTypeWithoutEncoderAnswers105 reaches its refusal.
    if (!encoder.empty()) s.textEncoderAssignments = {{kFeature, encoder}};
    start(s);
    // The three photos (custom ids 1 to 3) are stored directly after start(), so their plug-in
    // rows already exist; each has one whole-image region carrying a three-number descriptor of
    // kFeature.
    for (auto const& [name, id, descriptor] :
         std::vector<std::tuple<std::string, unsigned long long, std::vector<float>>>{
             {"a", 1, {1, 0, 0}}, {"b", 2, {1, 1, 0}}, {"c", 3, {0, 0, 1}}}) {
      storePhoto({"file:///" + name + ".jpg",
                  id,
                  {{wholeImageRegion(), {}, {engine::FeatureResult(kFeature, descriptor)}}},
                  allPlugins()});
    }
  }

  Reply prompt(std::string const& text, std::string const& feature = kFeature,
               float limit = -1.0F) {
    // The default limit of -1 is passed as it is; only the 0.01 given in
    // ThePromptsDescriptorRanksThePhotos is shown to narrow the result.
    return send(GetImagesByTextDescriptionRequest(text, feature, 10, limit, false, true));
  }

  static std::vector<std::string> uris(Reply const& reply) {
    std::vector<std::string> result;
    // at() throws when the reply has no list for kFeature, so a reply without it fails the test
    // instead of yielding an empty list.
    for (auto const& found : as<ImagesReply>(reply).specificFeatureLists().at(kFeature)) {
      result.push_back(found.registeredImage().fileUri());
    }
    return result;
  }
};

TEST_F(TextPromptTest, ThePromptsDescriptorRanksThePhotos) {
  startWith();
  // (1, 0.1, 0) is nearest a (1,0,0), then b (1,1,0), farthest from c (0,0,1), by distance (0.1,
  // 0.9, about 1.42) and by angle alike.
  Reply const reply = prompt("1 0.1 0");
  EXPECT_EQ(uris(reply),
            (std::vector<std::string>{"file:///a.jpg", "file:///b.jpg", "file:///c.jpg"}));
  EXPECT_EQ(as<ImagesReply>(reply).customIds().at("file:///c.jpg"), 3U);
  EXPECT_TRUE(as<ImagesReply>(reply).overallList().empty());
  // "0 0 1" equals c's descriptor exactly, and a limit of 0.01 leaves out a and b, which both lie
  // far from it.
  EXPECT_EQ(uris(prompt("0 0 1", kFeature, 0.01F)), (std::vector<std::string>{"file:///c.jpg"}));
}

TEST_F(TextPromptTest, RefusalsAnswerTheirCodeAndText) {
  startWith();
  std::string const prefix = kPrefix;
  EXPECT_EQ(statusOf(prompt("1 0 0", "Nothing")),
            Status(105, prefix + "Feature type unknown Nothing"));
  // "words" holds no number, so the test encoder gives an empty descriptor; "small" is refused by
  // the encoder itself.
  EXPECT_EQ(statusOf(prompt("words")), Status(1, prefix + "Got an empty query descriptor!"));
  EXPECT_EQ(statusOf(prompt("small")),
            Status(111, "AlgorithmsException: 100: CoreTestTextEncoder: refused"));
}

TEST_F(TextPromptTest, AFeatureTypeWithoutEncoderAnswers105) {
  startWith("");
  EXPECT_EQ(statusOf(prompt("1 0 0")),
            Status(105, std::string(kPrefix) + "Feature type not associated with a text encoder " +
                            kFeature));
}

}  // namespace text_prompt_test
}  // namespace qor::tessiv::testing
