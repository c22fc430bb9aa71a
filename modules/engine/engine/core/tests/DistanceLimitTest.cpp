// The configured distance limits and their conversion to and from the
// normalised scale.

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/tessiv/engine/messages/replies/DistanceLimitReply.hpp"
#include "qor/tessiv/engine/messages/requests/ConvertDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDistanceLimitRequest.hpp"

namespace qor::tessiv::testing {
namespace distance_limit_test {

using namespace engine::messages;
using utility::DistanceLimitApplication;
using utility::DistanceLimitLevel;

// This is prepended to the refusal texts of GetDistanceLimitRequest. Some texts that follow it
// begin with "RequestHandler: " again and some do not, and each expectation below keeps its own
// form.
constexpr char kPrefix[] = "RequestHandler: GetDistanceLimitRequest: ";
// This is the one feature type given a thresholds file in SetUp. Every request uses it except the
// unknown-feature check.
constexpr char kFeature[] = "FaceIdentityExtractor";

// Retrieval 0.2 to 1.0 (default 0.5); with codes loose equal to restrictive;
// clustering with a default beyond the loose limit; text retrieval with codes
// without a default.
constexpr char kThresholds[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<thresholds xmlns="urn:qor:tessiv:thresholds">
  <retrieval_distance_limits bitcodes="false">
    <distance_limit level="loose">1.0</distance_limit>
    <distance_limit level="default">0.5</distance_limit>
    <distance_limit level="restrictive">0.2</distance_limit>
  </retrieval_distance_limits>
  <retrieval_distance_limits bitcodes="true">
    <distance_limit level="loose">0.3</distance_limit>
    <distance_limit level="default">0.3</distance_limit>
    <distance_limit level="restrictive">0.3</distance_limit>
  </retrieval_distance_limits>
  <text_retrieval_distance_limits bitcodes="false">
    <distance_limit level="loose">1.6</distance_limit>
    <distance_limit level="default">1.5</distance_limit>
    <distance_limit level="restrictive">1.4</distance_limit>
  </text_retrieval_distance_limits>
  <text_retrieval_distance_limits bitcodes="true">
    <distance_limit level="loose">1.7</distance_limit>
    <distance_limit level="restrictive">1.5</distance_limit>
  </text_retrieval_distance_limits>
  <clustering_distance_limits>
    <distance_limit level="loose">0.9</distance_limit>
    <distance_limit level="default">1.5</distance_limit>
    <distance_limit level="restrictive">0.3</distance_limit>
  </clustering_distance_limits>
  <retrieval_re_sort_threshold>0.5</retrieval_re_sort_threshold>
</thresholds>
)";

class DistanceLimitTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    // The file has to be written before start, because the settings point the engine at it when it
    // starts.
    std::string const path = folder.file("limits.xml");
    std::ofstream(path) << kThresholds;
    EngineSettings s = querySettings();
    s.thresholdsFiles = {{kFeature, path}};
    start(s);
  }

  // This returns (raw, normalised) from the reply, always without bitcodes. A reply that is not a
  // DistanceLimitReply fails inside as<>.
  std::pair<float, float> converted(
      float value, bool toNormalized,
      DistanceLimitApplication application = DistanceLimitApplication::IMAGE_RETRIEVAL) {
    Reply const reply =
        send(ConvertDistanceLimitRequest(value, toNormalized, kFeature, false, application));
    auto const& limit = as<DistanceLimitReply>(reply);
    return {limit.distanceLimit(), limit.distanceLimitNormalized()};
  }
  Reply limitOf(DistanceLimitLevel level, bool withBitcodes = false,
                DistanceLimitApplication application = DistanceLimitApplication::IMAGE_RETRIEVAL) {
    return send(GetDistanceLimitRequest(kFeature, level, withBitcodes, application));
  }
};

// With retrieval limits restrictive 0.2 and loose 1.0, the scale maps raw r to (r - 0.2) / 0.8. So
// 0.6 gives 0.5, 0.1 falls below and gives 0.0, and 1.5 lies above and gives 1.0. Going back,
// normalised 0.5 gives 0.2 + 0.5 * 0.8 = 0.6. Normalised 1.5 is not clamped: it gives raw 1.4,
// past the loose limit, and the reply keeps 1.5.
TEST_F(DistanceLimitTest, RawLimitsAreClampedToTheScaleNormalisedOnesAreNot) {
  struct Case {
    float value;
    bool toNormalized;
    std::pair<float, float> reply;  // (raw, normalised)
  };
  // clang-format off
  Case const cases[] = {
      {0.6F, true,  {0.6F, 0.5F}},
      {0.1F, true,  {0.1F, 0.0F}},
      {1.5F, true,  {1.5F, 1.0F}},
      {0.5F, false, {0.6F, 0.5F}},
      {1.5F, false, {1.4F, 1.5F}},
  };
  // clang-format on
  for (Case const& c : cases) {
    auto const [raw, normalised] = converted(c.value, c.toNormalized);
    EXPECT_FLOAT_EQ(raw, c.reply.first) << c.value << " " << c.toNormalized;
    EXPECT_FLOAT_EQ(normalised, c.reply.second) << c.value << " " << c.toNormalized;
  }
}

// The clustering default of 1.5 lies beyond the loose limit of 0.9. On restrictive 0.3, (1.5 -
// 0.3) / 0.6 = 2, so the reply clamps it to 1.0 while the raw value stays 1.5.
TEST_F(DistanceLimitTest, LevelsAnswerTheirLimitWithItsPlaceOnTheScale) {
  Reply const restrictiveReply = limitOf(DistanceLimitLevel::RESTRICTIVE);
  auto const& restrictive = as<DistanceLimitReply>(restrictiveReply);
  EXPECT_FLOAT_EQ(restrictive.distanceLimit(), 0.2F);
  EXPECT_FLOAT_EQ(restrictive.distanceLimitNormalized(), 0.0F);
  Reply const looseReply = limitOf(DistanceLimitLevel::LOOSE);
  auto const& loose = as<DistanceLimitReply>(looseReply);
  EXPECT_FLOAT_EQ(loose.distanceLimitNormalized(), 1.0F);
  Reply const beyondReply =
      limitOf(DistanceLimitLevel::DEFAULT, false, DistanceLimitApplication::IMAGE_CLUSTERING);
  auto const& beyond = as<DistanceLimitReply>(beyondReply);
  EXPECT_FLOAT_EQ(beyond.distanceLimit(), 1.5F);
  EXPECT_FLOAT_EQ(beyond.distanceLimitNormalized(), 1.0F);
}

// These are refusals traced from the file above. Retrieval with codes has loose equal to
// restrictive, both 0.3, so it is refused as loose <= restrictive. Text retrieval with codes has
// no default level. Clustering with codes gets the same text from both requests and carries no
// extra prefix. An unknown application value 7 gets "RequestHandler: " inside the text from
// Convert but not from Get.
TEST_F(DistanceLimitTest, RefusalsAnswerTheirCodeAndText) {
  std::string const prefix = kPrefix;
  EXPECT_EQ(
      statusOf(limitOf(DistanceLimitLevel::DEFAULT, true)),
      Status(100, prefix + "RequestHandler: Configured loose distance limit is <= restrictive "
                           "distance limit for feature type FaceIdentityExtractor with bitcodes"));
  EXPECT_EQ(
      statusOf(
          limitOf(DistanceLimitLevel::DEFAULT, true, DistanceLimitApplication::TEXT_RETRIEVAL)),
      Status(100, prefix + "No distance limits configured for specified parameters for feature "
                           "type FaceIdentityExtractor"));
  std::string const clusteringWithCodes =
      "RequestHandler: GetDistanceLimitRequest: combination of "
      "DistanceLimitApplication::IMAGE_CLUSTERING and withBitcodes is not supported";
  EXPECT_EQ(statusOf(limitOf(DistanceLimitLevel::DEFAULT, true,
                             DistanceLimitApplication::IMAGE_CLUSTERING)),
            Status(100, clusteringWithCodes));
  EXPECT_EQ(statusOf(send(ConvertDistanceLimitRequest(0.5F, true, kFeature, true,
                                                      DistanceLimitApplication::IMAGE_CLUSTERING))),
            Status(100, clusteringWithCodes));
  EXPECT_EQ(statusOf(send(ConvertDistanceLimitRequest(0.5F, true, kFeature, false,
                                                      static_cast<DistanceLimitApplication>(7)))),
            Status(100, prefix + "RequestHandler: Unknown distance limit application: 7"));
  EXPECT_EQ(statusOf(limitOf(DistanceLimitLevel::DEFAULT, false,
                             static_cast<DistanceLimitApplication>(7))),
            Status(100, prefix + "Unknown distance limit application: 7"));
  EXPECT_EQ(statusOf(send(GetDistanceLimitRequest("Nothing", DistanceLimitLevel::DEFAULT, false,
                                                  DistanceLimitApplication::IMAGE_RETRIEVAL))),
            Status(100, prefix + "RequestHandler: Unknown feature type: Nothing"));
}

}  // namespace distance_limit_test
}  // namespace qor::tessiv::testing
