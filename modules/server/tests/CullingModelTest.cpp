// The culling model: the stored text of a configuration, its frame form in
// requests and responses, and the subcollection types and criterion tables.

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Frames.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"
#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/ResponseWriter.hpp"
#include "qor/lrplugin/request_handling/requests/StartCullingRequest.hpp"
#include "qor/lrplugin/request_handling/responses/CullingConfigurationResponse.hpp"

namespace qor::lrplugin::model {
namespace {

using testing::bytes;
using testing::hex;

// The exact stored line of a default configuration; it is checked in both directions, so any
// change to the stored layout or number format shows here.
const std::string DEFAULT_TEXT =
    "22 serialization::archive 19 0 0 0 0 0 0 0 0 0 0 0 0.000000000e+00 0 0 0 0 0 0 1 "
    "0.000000000e+00 0.000000000e+00 0 5 0 0 0 0 0 0 1 0 1 0 0 0 1 0 0 0 0 0 0 1 1 "
    "0.000000000e+00\n";

// Sets fields away from their defaults with edge values: an annotation with a space, a threshold
// of 1/3 that a float holds only approximately, a sequence threshold above the int32 range, a
// marker number of 255 and a fractional percentage.
CullingConfiguration _everyFieldSet() {
  CullingConfiguration configuration;
  CullingConfigurationRejections rejections;
  rejections.setClientRejectionFlag(true);
  rejections.setRejectClosedEyes(true);
  configuration.setRejections(rejections);
  CullingConfigurationGrouping grouping;
  grouping.setGroupByPeople(true);
  grouping.setPeopleThreshold(0.25f);
  grouping.setGroupByContent(true);
  grouping.setContentAnnotations({"sky", "beach", "old town"});
  grouping.setVisualSimilarityFeature(VisualSimilarityFeature::COLOR_HISTOGRAM);
  grouping.setColorHistogramThreshold(1.0f / 3.0f);
  grouping.setCaptureDateInterval(CaptureDateInterval::TIME_OF_DAY);
  grouping.setSequenceThreshold(4000000000u);
  grouping.setMinimumClusterSize(3);
  configuration.setGrouping(grouping);
  CullingConfigurationSelectionMarker marker;
  marker.setMarkerFirstCode(SelectionMarkerCode{200});
  marker.setMarkerNumber(255);
  configuration.setSelectionMarker(marker);
  CullingConfigurationSmartSelection smart;
  smart.setEnabled(true);
  smart.setRelevantGroupings(SmartSelectionRelevantGroupings::CONTENT_VISUAL_SIMILARITY);
  smart.setFaceCriteria({"smile_score"});
  smart.setImageCriteria({"sharpness", "image_aesthetics"});
  smart.setAmountMode(SmartSelectionAmountMode::PERCENTAGE_OF_IMAGES_PER_SCENE);
  smart.setNumImagesPerScene(2);
  smart.setPercentageOfImagesPerScene(12.5f);
  configuration.setSmartSelection(smart);
  return configuration;
}

TEST(CullingArchiveTest, TheDefaultConfigurationIsStoredAsItsLine) {
  // A default configuration writes exactly that line and reads back equal to a default one.
  EXPECT_EQ(CullingConfiguration().serialize(), DEFAULT_TEXT);
  EXPECT_EQ(CullingConfiguration::parse(DEFAULT_TEXT), CullingConfiguration());
}

TEST(CullingArchiveTest, ListsCarryClassInformationOnlyTheFirstTime) {
  CullingConfiguration configuration;
  CullingConfigurationGrouping grouping;
  grouping.setContentAnnotations({"sky", "beach"});
  configuration.setGrouping(grouping);
  std::string const text = configuration.serialize();
  // class information, count, item version, the two strings
  EXPECT_NE(text.find(" 0.000000000e+00 0 0 0 2 0 3 sky 5 beach 0 1 "), std::string::npos) << text;
  // the three lists of the smart selection: count and item version only
  EXPECT_NE(text.find(" 0 1 0 0 0 0 0 0 1 1 0.000000000e+00\n"), std::string::npos) << text;
}

TEST(CullingArchiveTest, EveryFieldComesBackAndTheTextIsStable) {
  CullingConfiguration const configuration = _everyFieldSet();
  std::string const text = configuration.serialize();
  // Strings are stored after their length, 8 here, so the space in "old town" does not split the
  // value.
  EXPECT_NE(text.find(" 8 old town "), std::string::npos) << text;
  // The float nearest 1/3 is written with nine significant digits, enough to read the same float
  // back.
  EXPECT_NE(text.find(" 3.333333433e-01 "), std::string::npos) << text;
  EXPECT_NE(text.find(" 4000000000 3 "), std::string::npos) << text;
  EXPECT_NE(text.find(" 1.250000000e+01\n"), std::string::npos) << text;
  CullingConfiguration const parsed = CullingConfiguration::parse(text);
  EXPECT_EQ(parsed, configuration);
  // Writing the parsed configuration again gives the same text, so a second round changes nothing.
  EXPECT_EQ(parsed.serialize(), text);
}

TEST(CullingArchiveTest, ATextThatIsNotAnArchiveThrows) {
  // Empty text, a damaged signature and a line cut after 60 characters each throw.
  EXPECT_THROW(CullingConfiguration::parse(""), std::exception);
  EXPECT_THROW(CullingConfiguration::parse("22 serialization::archivX 19 0 0"), std::exception);
  EXPECT_THROW(CullingConfiguration::parse(DEFAULT_TEXT.substr(0, 60)), std::exception);
  std::string newer = DEFAULT_TEXT;
  // Characters 26 and 27 hold the 19 after the signature; 99 claims an archive version newer than
  // the reader accepts.
  newer.replace(26, 2, "99");
  EXPECT_THROW(CullingConfiguration::parse(newer), std::exception);
}

// A threshold that is not a finite number was stored as "nan", which the
// archive cannot read back: the project could never be opened again.
TEST(CullingArchiveTest, ANonFiniteThresholdIsNotStored) {
  // NaN and infinity each make serialize throw a runtime_error instead of returning text.
  for (float const value :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    CullingConfiguration configuration;
    CullingConfigurationGrouping grouping;
    grouping.setSceneEmbeddingThreshold(value);
    configuration.setGrouping(grouping);
    EXPECT_THROW(configuration.serialize(), std::runtime_error);
  }
}

// The frame form: a configuration as type 54 carries it comes back in a type
// 26 response byte for byte, bools normalised to 0 and 1, one-byte numbers
// unchecked.
TEST(CullingFrameTest, AStartedConfigurationComesBackFromTheConfigurationResponse) {
  // The configuration part of the request, reused below as the expected body of the response.
  std::string const sent =
      "02 00 01 00 "
      "| 01 0000003f 01 02000000 03000000'sky' 05000000'beach' 01 02 0000803e 00000040 01 09 01 "
      "3c000000 02000000 "
      "| 01 c8 ff 04 "
      "| 01 0b 01000000 0b000000'smile_score' 00000000 01000000 09000000'sharpness' 07 03000000 "
      "0000a040";
  auto const request = std::dynamic_pointer_cast<request_handling::StartCullingRequest>(
      request_handling::RequestParser::parseRequest(
          bytes("1e 36 07000000 01000000'P' 03 01 00000000 00000000 00000000 00000000 " + sent)));
  ASSERT_NE(request, nullptr);
  CullingConfiguration const& configuration = request->configuration();
  EXPECT_TRUE(configuration.rejections().clientRejectionFlag());
  // Values outside the named ones, interval 9 and grouping 11, are kept as sent;
  // getRelevantSubcollectionTypes throws for that same 11.
  EXPECT_EQ(configuration.grouping().captureDateInterval(), CaptureDateInterval{9});
  EXPECT_EQ(configuration.grouping().contentAnnotations(), (AnnotationNames{"sky", "beach"}));
  EXPECT_EQ(configuration.smartSelection().relevantGroupings(),
            SmartSelectionRelevantGroupings{11});

  std::string expected = sent;
  // The response must equal the sent bytes except the leading byte, where the 02 sent comes back
  // as 01.
  expected.replace(0, 2, "01");
  auto const frame = request_handling::ResponseWriter::writeResponse(
      request_handling::CullingConfigurationResponse(configuration));
  // Compared as hex so that a wrong byte is readable in the failure message.
  EXPECT_EQ(hex(frame), hex(bytes("17 1a " + expected)));
  // and the stored text holds the same
  EXPECT_EQ(CullingConfiguration::parse(configuration.serialize()), configuration);
}

TEST(CullingModelTest, SubcollectionTypesAreOneToSeven) {
  EXPECT_EQ(getCullingSubcollectionType(1), CullingSubcollectionType::PEOPLE);
  EXPECT_EQ(getCullingSubcollectionType(7), CullingSubcollectionType::SELECTED);
  for (std::uint8_t const value : {0, 8, 255}) {
    try {
      getCullingSubcollectionType(value);
      // Reaching this means no exception; int{value} prints the number, since a uint8_t would
      // stream as a character.
      ADD_FAILURE() << int{value};
    } catch (std::runtime_error const& e) {
      // The message ends with the rejected value in decimal.
      EXPECT_EQ(std::string(e.what()), "getCullingSubcollectionType: Unknown subcollection type: " +
                                           std::to_string(value));
    }
  }
}

TEST(CullingModelTest, CriterionTablesNameTheirAnnotations) {
  // Exactly the four face criteria, no more.
  EXPECT_EQ(FACE_RELATED_CRITERIA,
            (std::unordered_set<PhotoSortingCriterion>{
                PhotoSortingCriterion::FACE_SHARPNESS, PhotoSortingCriterion::EYE_SHARPNESS,
                PhotoSortingCriterion::EYES_OPEN_SCORE, PhotoSortingCriterion::SMILE_SCORE}));
  std::vector<std::string> names;
  for (int value = 1; value <= 6; ++value) {
    names.push_back(
        SORTING_CRITERION_TO_ASSOCIATIVE_INDEX.at(static_cast<PhotoSortingCriterion>(value)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"image_aesthetics", "sharpness", "face_sharpness",
                                             "eye_sharpness", "eyes_open_score", "smile_score"}));
  // Only the four face criteria have an overall counterpart, each its name with "overall_" in
  // front.
  EXPECT_EQ(
      ASSOCIATIVE_INDEX_TO_OVERALL_ASSOCIATIVE_INDEX,
      (std::unordered_map<std::string, std::string>{{"face_sharpness", "overall_face_sharpness"},
                                                    {"eye_sharpness", "overall_eye_sharpness"},
                                                    {"eyes_open_score", "overall_eyes_open_score"},
                                                    {"smile_score", "overall_smile_score"}}));
}

}  // namespace
}  // namespace qor::lrplugin::model
