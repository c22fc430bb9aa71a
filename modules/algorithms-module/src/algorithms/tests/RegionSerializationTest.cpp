/*
 * Pins down how image regions are written to and read from Boost text archives through
 * serializeImageRegion, deserializeImageRegion and the region stream operators. Exact expected
 * texts fix the format for rectangular, polygonal, face and unknown regions. Round trips check
 * that reading a region and writing it again gives the same text for every region type. Further
 * tests cover archive versions, loose white space, refused non-finite geometry, damaged counts and
 * signatures, and independence from the global locale, which ScopedNumericLocale switches.
 */
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/archive/archive_exception.hpp>

#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/testing/CommaLocale.hpp"

namespace {

using namespace qor::algorithms::segmentation;
using boost::archive::archive_exception;
using qor::testing::NumericLocale;
using qor::testing::ScopedNumericLocale;

// The record opens with the signature's length 22, the signature, and the archive version 12 that
// serializeImageRegion writes. The 19 is the segmenter name's length, and floats are printed in
// exponent form with ten significant digits.
std::string const WHOLE_IMAGE_TEXT =
    "22 serialization::archive 12 0 0 0 0 19 WholeImageSegmenter 0 1 0 0 5.000000000e-01 "
    "5.000000000e-01 "
    "1.000000000e+00 1.000000000e+00 0.000000000e+00\n";

// The empty segmenter name leaves two blanks before local index 4. Points are floats, so 0.1f is
// stored as its exact float value 0.1000000014901... rounded to ten digits, which is
// 1.000000015e-01.
std::string const POLYGON_TEXT =
    "22 serialization::archive 12 0 0 0 0 0  4 3 0 0 2 0 0 0 1.000000015e-01 2.000000030e-01 "
    "3.000000119e-01 "
    "4.000000060e-01\n";

TEST(SerializeImageRegion, StoredTextOfTheWholeImage) {
  // The third argument does not appear in the text: 10001 here and 1 below give the same string.
  auto const whole = std::make_shared<RectangularImageRegion>(
      "WholeImageSegmenter", 0, 10001, RegionPoint{0.5f, 0.5f}, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(serializeImageRegion(whole), WHOLE_IMAGE_TEXT);
  // The upper-left form gives the same region.
  EXPECT_EQ(serializeImageRegion(std::make_shared<RectangularImageRegion>(
                "WholeImageSegmenter", 0, 1, RegionPoint{0.0f, 0.0f}, 1.0f, 1.0f)),
            WHOLE_IMAGE_TEXT);
}

TEST(SerializeImageRegion, StoredTextOfAPolygonWithEmptyName) {
  auto const polygon = std::make_shared<PolygonalImageRegion>(
      "", 4, 0, std::vector<RegionPoint>{{0.1f, 0.2f}, {0.3f, 0.4f}});
  EXPECT_EQ(serializeImageRegion(polygon), POLYGON_TEXT);
}

// The triangle's three points follow one run of class information as six plain coordinates.
TEST(SerializeImageRegion, ClassInformationOnlyTheFirstTime) {
  auto const triangle = std::make_shared<PolygonalImageRegion>(
      "P", 0, 0, std::vector<RegionPoint>{{0, 0}, {1, 0}, {0, 1}});
  EXPECT_EQ(
      serializeImageRegion(triangle),
      "22 serialization::archive 12 0 0 0 0 1 P 0 3 0 0 3 0 0 0 0.000000000e+00 0.000000000e+00 "
      "1.000000000e+00 0.000000000e+00 0.000000000e+00 1.000000000e+00\n");
  EXPECT_EQ(serializeImageRegion(
                std::make_shared<PolygonalImageRegion>("P", 0, 0, std::vector<RegionPoint>{})),
            "22 serialization::archive 12 0 0 0 0 1 P 0 3 0 0 0 0\n");

  auto face = std::make_shared<FaceImageRegion>("F", 2, 0, RegionPoint{0.5f, 0.5f}, 0.25f, 0.5f,
                                                -30.0f, FACE_REGION_2);
  // Only the left eye is set; the unset right eye is written as four -1 values and a zero angle.
  face->setLeftEye({0.25f, 0.25f}, 0.125f, 0.0625f, 5.0f);
  EXPECT_EQ(serializeImageRegion(face),
            "22 serialization::archive 12 0 0 0 0 1 F 2 6 0 0 5.000000000e-01 5.000000000e-01 "
            "2.500000000e-01 "
            "5.000000000e-01 -3.000000000e+01 2.500000000e-01 2.500000000e-01 1.250000000e-01 "
            "6.250000000e-02 "
            "5.000000000e+00 -1.000000000e+00 -1.000000000e+00 -1.000000000e+00 -1.000000000e+00 "
            "0.000000000e+00\n");
}

// A region class the writer does not know is stored with its base part only.
class MarkerRegion : public ImageRegion {
 public:
  // Uses RECTANGULAR_REGION as its type; the other overrides return empty values because only
  // serialization is exercised.
  MarkerRegion() : ImageRegion(RECTANGULAR_REGION, "Marker", 7, 0) {}
  MarkerRegion* clone() const override { return new MarkerRegion(*this); }
  void setRegionType(RegionType const&) override {}
  cv::Mat getRoi(cv::Mat const&) const override { return {}; }
  cv::Rect_<float> getBoundingRectangle() const override { return {}; }
};

TEST(SerializeImageRegion, UnknownSubclassWritesTheBasePart) {
  // Only the base fields, name Marker and local index 7, are written, with no geometry.
  EXPECT_EQ(serializeImageRegion(std::make_shared<MarkerRegion>()),
            "22 serialization::archive 12 0 0 6 Marker 7 1\n");
}

// Regression: a NaN or infinite value was written as "nan" or "inf", which
// the reader refuses, so the stored region broke every later read.
TEST(SerializeImageRegion, NonFiniteGeometryIsRefusedBeforeItIsStored) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  // Builds a face whose right-eye height is value, so that one non-finite number deep inside a
  // face record can be tested.
  auto faceWithEye = [](float value) {
    auto face = std::make_shared<FaceImageRegion>("F", 0, 0, RegionPoint{0.5f, 0.5f}, 0.2f, 0.2f,
                                                  FACE_REGION_0);
    face->setRightEye({0.6f, 0.4f}, 0.01f, value, 0.0f);
    return face;
  };
  // Each region holds one non-finite value, in a center, a height, a radius, a polygon point or an
  // eye, and each must be refused with the same message.
  std::vector<std::shared_ptr<const ImageRegion>> const refused = {
      std::make_shared<RectangularImageRegion>("R", 0, 0, RegionPoint{nan, 0.5f}, 1.0f, 1.0f, 0.0f),
      std::make_shared<RectangularImageRegion>("R", 0, 0, RegionPoint{0.5f, 0.5f}, 1.0f, inf, 0.0f),
      std::make_shared<CircularImageRegion>("C", 0, 0, RegionPoint{0.5f, 0.5f}, -inf),
      std::make_shared<PolygonalImageRegion>("P", 0, 0, std::vector<RegionPoint>{{0, 0}, {1, nan}}),
      faceWithEye(nan),
  };
  for (auto const& region : refused) {
    EXPECT_THAT([&] { serializeImageRegion(region); },
                testing::ThrowsMessage<std::runtime_error>(
                    "could not serialize image region: geometry is not finite!"));
  }
  // Large, tiny and out-of-image values stay legal.
  auto const legal = faceWithEye(std::numeric_limits<float>::denorm_min());
  // The smallest subnormal float is finite and must serialize and read back.
  EXPECT_NO_THROW(deserializeImageRegion(FACE_REGION_0, serializeImageRegion(legal), "", 0, 0));
  // Values far outside the unit square and a huge radius are finite, so they are written.
  EXPECT_NO_THROW(serializeImageRegion(std::make_shared<CircularImageRegion>(
      "C", 0, 0, RegionPoint{-3.0f, std::numeric_limits<float>::max()}, 1e30f)));
}

TEST(SerializeImageRegion, EmptyPointerIsRefused) {
  // A null pointer fails with the version message, not with the geometry one.
  EXPECT_THAT([] { serializeImageRegion(nullptr); },
              testing::ThrowsMessage<std::runtime_error>(
                  "could not determine boost serialization::archive class version!"));
}

// Provides one region of each kind with awkward values. These include thirds that are inexact in
// float, a negative angle and an empty name. They also include points far outside the image, an
// empty polygon, a face with both eyes set, and a face with a negative local index.
std::vector<std::shared_ptr<const ImageRegion>> sampleRegions() {
  auto face = std::make_shared<FaceImageRegion>("Face Segmenter", 3, 10002, RegionPoint{0.1f, 0.2f},
                                                0.3f, 0.4f, FACE_REGION_0);
  face->setLeftEye({0.15f, 0.25f}, 0.01f, 0.02f, -12.5f);
  face->setRightEye({0.35f, 0.25f}, 0.011f, 0.021f, 1e-7f);
  return {
      std::make_shared<RectangularImageRegion>("Grid", 5, 3, RegionPoint{1.0f / 3.0f, 2.0f / 3.0f},
                                               0.1f, 0.7f, -123.456f),
      std::make_shared<CircularImageRegion>("Circles", 2, 1, RegionPoint{0.25f, 0.75f}, 0.1f),
      std::make_shared<PolygonalImageRegion>(
          "", 0, 0, std::vector<RegionPoint>{{-0.5f, 1.5f}, {3e-9f, 7e12f}, {0.7f, 0.1f}}),
      std::make_shared<PolygonalImageRegion>("Empty polygon", 9, 0, std::vector<RegionPoint>{}),
      face,
      std::make_shared<FaceImageRegion>("F", -1, 0, RegionPoint{0.5f, 0.5f}, 2.0f, 0.01f, 359.0f,
                                        FACE_REGION_2),
  };
}

TEST(DeserializeImageRegion, EveryRegionTypeRoundTrips) {
  for (auto const& region : sampleRegions()) {
    std::string const text = serializeImageRegion(region);
    SCOPED_TRACE(text);
    // The segmenter comes from the text, not from the third argument. The last argument becomes
    // the global index, which the text does not carry.
    auto const read = deserializeImageRegion(region->getRegionType(), text, "ignored", 99, 4242);
    EXPECT_EQ(typeid(*read), typeid(*region));
    EXPECT_EQ(read->getSegmenter(), region->getSegmenter());
    EXPECT_EQ(read->getLocalIndex(), region->getLocalIndex());
    EXPECT_EQ(read->getRegionType(), region->getRegionType());
    EXPECT_EQ(read->getGlobalIndex(), 4242);
    // Writing the read region again must reproduce the text exactly, so no field is lost or
    // rounded.
    EXPECT_EQ(serializeImageRegion(read), text);
  }
  auto const circle = std::dynamic_pointer_cast<CircularImageRegion>(
      deserializeImageRegion(CIRCULAR_REGION, serializeImageRegion(sampleRegions()[1]), "", 0, 0));
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->getCenter(), (RegionPoint{0.25f, 0.75f}));
  EXPECT_EQ(circle->getRadius(), 0.1f);
}

TEST(DeserializeImageRegion, ReadsEveryArchiveVersionUpToItsOwn) {
  for (std::string const version : {"12", "13", "17", "18", "19"}) {
    std::string text = WHOLE_IMAGE_TEXT;
    // Characters 0 to 2 are 22 and a blank, 3 to 24 are the 22-character signature and 25 is a
    // blank, so the two-digit version sits at 26 and 27.
    text.replace(26, 2, version);
    auto const read = std::dynamic_pointer_cast<RectangularImageRegion>(
        deserializeImageRegion(RECTANGULAR_REGION, text, "", 0, -1));
    ASSERT_NE(read, nullptr) << version;
    EXPECT_EQ(read->getSegmenter(), "WholeImageSegmenter");
    EXPECT_EQ(read->getWidth(), 1.0f);
    EXPECT_EQ(read->getCenter(), (RegionPoint{0.5f, 0.5f}));
  }
  std::string newer = WHOLE_IMAGE_TEXT;
  newer.replace(26, 2, "99");
  // A version above the reader's own is refused by Boost with an archive_exception.
  EXPECT_THROW(deserializeImageRegion(RECTANGULAR_REGION, newer, "", 0, -1), archive_exception);
}

TEST(DeserializeImageRegion, ToleratesWhiteSpaceAndTrailingText) {
  // Newline and tab separators, double blanks, short forms such as 0.5 and 1, a version-19 header
  // and trailing words must all be read. Writing the result again gives the canonical version-12
  // text.
  std::string const loose =
      "22 serialization::archive 19\n0 0\t0 0 19 WholeImageSegmenter  0 1 0 0 0.5 5.000000000e-01 "
      "1 1 0 trailing";
  auto const read = deserializeImageRegion(RECTANGULAR_REGION, loose, "", 0, -1);
  EXPECT_EQ(serializeImageRegion(read), WHOLE_IMAGE_TEXT);

  auto const spaced =
      std::make_shared<CircularImageRegion>("two  blanks ", 1, 0, RegionPoint{0, 0}, 1.0f);
  EXPECT_EQ(deserializeImageRegion(CIRCULAR_REGION, serializeImageRegion(spaced), "", 0, 0)
                ->getSegmenter(),
            "two  blanks ");
}

TEST(DeserializeImageRegion, RegionTypeIsTakenAsStored) {
  auto const face =
      std::make_shared<FaceImageRegion>("F", 0, 0, RegionPoint{0, 0}, 1.0f, 1.0f, FACE_REGION_2);
  // The stored FACE_REGION_2 takes precedence over the FACE_REGION_0 passed in.
  EXPECT_EQ(
      deserializeImageRegion(FACE_REGION_0, serializeImageRegion(face), "", 0, 0)->getRegionType(),
      FACE_REGION_2);
}

TEST(DeserializeImageRegion, Failures) {
  std::string const circleText = serializeImageRegion(
      std::make_shared<CircularImageRegion>("C", 0, 0, RegionPoint{0.5f, 0.5f}, 0.2f));
  struct Case {
    std::string name;
    int type;
    std::string text;
    archive_exception::exception_code code;
  };
  // A record read as the wrong kind, truncated text and empty text all fail as input_stream_error.
  // A wrong signature and a class version of 3 each have their own code.
  std::vector<Case> const cases = {
      {"circle read as rectangle", 1, circleText, archive_exception::input_stream_error},
      {"rectangle read as face", 5, WHOLE_IMAGE_TEXT, archive_exception::input_stream_error},
      {"truncated", 1, WHOLE_IMAGE_TEXT.substr(0, 60), archive_exception::input_stream_error},
      {"bad signature", 1, "22 serialization::archivX 12 0 0",
       archive_exception::invalid_signature},
      {"empty text", 2, "", archive_exception::input_stream_error},
      {"class version from the future", 2,
       "22 serialization::archive 12 0 3 0 0 1 C 0 2 0 0 5.000000000e-01 5.000000000e-01 "
       "2.000000030e-01\n",
       archive_exception::unsupported_class_version},
  };
  for (auto const& t : cases) {
    SCOPED_TRACE(t.name);
    try {
      deserializeImageRegion(static_cast<RegionType>(t.type), t.text, "", 0, 0);
      ADD_FAILURE() << "accepted";
    } catch (archive_exception const& e) {
      EXPECT_EQ(e.code, t.code) << e.what();
    }
  }
  // These three numbers are refused with a plain runtime_error rather than an archive_exception.
  for (int type : {0, 7, -1}) {
    EXPECT_THAT(
        [&] { deserializeImageRegion(static_cast<RegionType>(type), WHOLE_IMAGE_TEXT, "", 0, 0); },
        testing::ThrowsMessage<std::runtime_error>("invalid region type."));
  }
}

// Regression: the reader sized a string or the point vector from the count in
// the text before reading anything, so a damaged count in a few bytes of text
// allocated gigabytes (or escaped as std::length_error) instead of failing.
TEST(DeserializeImageRegion, ImpossibleCountsFailWithoutAllocating) {
  // Replaces the first occurrence of at with count and keeps the rest of the record intact.
  auto withCount = [](std::string text, std::string const& at, std::string const& count) {
    return text.replace(text.find(at), at.size(), count);
  };
  // The polygon's point count follows "0 0 " (vector class information).
  std::string const pointCount = " 0 0 2 0 0 0 1.";
  struct Case {
    std::string name;
    int type;
    std::string text;
  };
  // Counts that are huge, negative, beyond 64 bits, or merely larger than the characters left must
  // each fail as input_stream_error. Name and signature lengths are damaged the same ways.
  std::vector<Case> const cases = {
      {"huge point count", 3, withCount(POLYGON_TEXT, pointCount, " 0 0 1000000000 0 0 0 1.")},
      {"largest point count", 3,
       withCount(POLYGON_TEXT, pointCount, " 0 0 18446744073709551615 0 0 0 1.")},
      {"negative point count", 3, withCount(POLYGON_TEXT, pointCount, " 0 0 -1 0 0 0 1.")},
      {"overflowing point count", 3,
       withCount(POLYGON_TEXT, pointCount, " 0 0 99999999999999999999999 0 0 0 1.")},
      {"point count as long as the whole text", 3,
       withCount(POLYGON_TEXT, pointCount,
                 " 0 0 " + std::to_string(POLYGON_TEXT.size()) + " 0 0 0 1.")},
      {"huge name length", 1, withCount(WHOLE_IMAGE_TEXT, "19 Whole", "1000000000 Whole")},
      {"negative name length", 1, withCount(WHOLE_IMAGE_TEXT, "19 Whole", "-19 Whole")},
      {"overflowing name length", 1,
       withCount(WHOLE_IMAGE_TEXT, "19 Whole", "18446744073709551616 Whole")},
      {"name longer than the rest of the text", 1,
       withCount(WHOLE_IMAGE_TEXT, "19 Whole", "200 Whole")},
      {"huge signature length", 1, withCount(WHOLE_IMAGE_TEXT, "22 ser", "1000000000 ser")},
  };
  for (auto const& t : cases) {
    SCOPED_TRACE(t.name + ": " + t.text);
    try {
      deserializeImageRegion(static_cast<RegionType>(t.type), t.text, "", 0, 0);
      ADD_FAILURE() << "accepted";
    } catch (archive_exception const& e) {
      EXPECT_EQ(e.code, archive_exception::input_stream_error) << e.what();
    } catch (std::exception const& e) {
      ADD_FAILURE() << "wrong exception: " << e.what();
    }
  }

  // Long valid records still read.
  auto const polygon = std::make_shared<PolygonalImageRegion>(
      "P", 0, 0, std::vector<RegionPoint>(300, RegionPoint{0.0f, 1.0f}));
  // A 300-point record fits its text and must read back to the same string.
  EXPECT_EQ(serializeImageRegion(
                deserializeImageRegion(POLYGONAL_REGION, serializeImageRegion(polygon), "", 0, 0)),
            serializeImageRegion(polygon));
  // A region read from the middle of a longer stream is bounded by the
  // stream's end, not by the text before it.
  std::istringstream in("padding " + serializeImageRegion(polygon));
  std::string padding;
  in >> padding;
  PolygonalImageRegion target("old", 1, 0, std::vector<RegionPoint>{});
  in >> target;
  EXPECT_EQ(target.getPolygon().size(), 300u);
}

// Regression: the stored text followed the process's global locale, so a host
// that set one with a comma decimal point and digit grouping stored
// "5,000000000e-01" and "12.345" instead of the classic form.
TEST(SerializeImageRegion, StoredTextIgnoresTheGlobalLocale) {
  auto const regions = sampleRegions();
  std::vector<std::string> classicTexts;
  {
    // Texts written under the classic locale serve as the reference for the comma locale below.
    ScopedNumericLocale const classic(NumericLocale::classic);
    for (auto const& region : regions) classicTexts.push_back(serializeImageRegion(region));
  }
  // This locale stays in force for the rest of the test.
  ScopedNumericLocale const comma(NumericLocale::comma);
  // Every region type round-trips to the same text as in the classic locale.
  for (std::size_t i = 0; i < regions.size(); ++i) {
    auto const& region = regions[i];
    EXPECT_EQ(serializeImageRegion(region), classicTexts[i]);
    EXPECT_EQ(serializeImageRegion(deserializeImageRegion(region->getRegionType(), classicTexts[i],
                                                          "ignored", 0, 0)),
              classicTexts[i]);
  }

  auto const whole = std::make_shared<RectangularImageRegion>(
      "WholeImageSegmenter", 12345, 1, RegionPoint{0.5f, 0.5f}, 1.0f, 1.0f, 0.0f);
  std::string expected = WHOLE_IMAGE_TEXT;
  // The local index follows the 19-character name and a blank, so offset 20 from the name's start
  // is the 0 that becomes 12345, written without grouping.
  expected.replace(expected.find("WholeImageSegmenter 0") + 20, 1, "12345");
  std::string const text = serializeImageRegion(whole);
  EXPECT_EQ(text, expected);
  // Reading under the comma locale also uses the classic form.
  EXPECT_EQ(deserializeImageRegion(RECTANGULAR_REGION, WHOLE_IMAGE_TEXT, "", 0, 0)->getLocalIndex(),
            0);
  auto const read = std::dynamic_pointer_cast<RectangularImageRegion>(
      deserializeImageRegion(RECTANGULAR_REGION, text, "", 0, 0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->getLocalIndex(), 12345);
  EXPECT_EQ(read->getCenter(), (RegionPoint{0.5f, 0.5f}));

  // The caller's own stream keeps its locale.
  std::ostringstream out;
  out << *whole;
  EXPECT_EQ(std::use_facet<std::numpunct<char>>(out.getloc()).decimal_point(), ',');
  EXPECT_NE(out.str().find("5.000000000e-01"), std::string::npos);
}

TEST(RegionStreamOperators, WriteTheLibraryVersionAndReadIntoAnExistingRegion) {
  std::ostringstream out;
  // The stream operator writes archive version 19, unlike the version 12 that serializeImageRegion
  // writes.
  out << *std::dynamic_pointer_cast<const RectangularImageRegion>(sampleRegions()[0]);
  EXPECT_EQ(out.str().substr(0, 28), "22 serialization::archive 19");

  // Reading into an existing region takes the segmenter and geometry from the text but keeps the
  // target's global index 55, which the text does not carry.
  CircularImageRegion target("old", 1, 55, RegionPoint{0, 0}, 0.0f);
  std::istringstream in(serializeImageRegion(sampleRegions()[1]));
  in >> target;
  EXPECT_EQ(target.getSegmenter(), "Circles");
  EXPECT_EQ(target.getGlobalIndex(), 55);
  EXPECT_EQ(target.getRadius(), 0.1f);
}

}  // namespace
