// Face-region matching for the photo update: overlap, shift and double
// claims, the faces the user removed, and the map from old to new face ids.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveFaceRegionsRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using engine::ExistingFaceRegions;
using engine::FaceRegionMatches;
using engine::NewFaceRegions;
using engine::RegisteredImage;

// Builds a face region of segmenter "FaceRegionSegmenter" with its upper-left corner at (x, y).
// The type defaults to FACE_REGION_0 and the local index to 0, so the table rows below differ only
// in geometry unless a row passes another type.
engine::FaceRegion face(float x, float y, float width, float height,
                        segmentation::RegionType type = segmentation::FACE_REGION_0,
                        int localIndex = 0) {
  return std::make_shared<segmentation::FaceImageRegion>(
      "FaceRegionSegmenter", localIndex, 0, segmentation::RegionPoint(x, y), width, height, type);
}

// One row of the parameter table. Its name becomes the suffix of the test name, so under gtest's
// rules it has to be unique and made of letters, digits and underscores.
struct MatchCase {
  char const* name;
  NewFaceRegions newFaces;
  ExistingFaceRegions existing;
  // Maps each matched new face id to the existing face id it takes over; an empty map means no new
  // face inherits an id.
  FaceRegionMatches expected;
};

// Sizes are powers of two, so the overlaps are exact. A lone second existing
// face keeps the counts unequal, so nothing is shifted.
engine::FaceRegion const kFar = face(0.75F, 0.75F, 0.125F, 0.125F);
// clang-format off
std::vector<MatchCase> const kMatchCases = {
    {"OverlapOfExactlyHalfNeverMatches",
     {{1, face(0, 0, 0.25F, 0.25F)}},       {{10, face(0, 0, 0.5F, 0.25F)}, {11, kFar}},          {}},
    {"OverlapAboveHalfMatches",
     {{1, face(0, 0, 0.375F, 0.25F)}},      {{10, face(0, 0, 0.5F, 0.25F)}, {11, kFar}},          {{1, 10}}},
    {"TypesFourAndFiveNeverMatch",
     {{1, face(0, 0, 0.5F, 0.5F, segmentation::FACE_REGION_1)}},
                                            {{10, face(0, 0, 0.5F, 0.5F)}, {11, kFar}},           {}},
    {"AFaceClaimedTwiceGivesNoMatchAtAll",
     {{1, face(0, 0, 0.5F, 0.5F)}, {2, face(0.03125F, 0, 0.5F, 0.5F)}, {3, kFar}},
                                            {{10, face(0, 0, 0.5F, 0.5F)}},                        {}},
    {"EqualCountsShiftedTogetherMatchOneToOne",
     {{1, face(0.25F, 0.25F, 0.125F, 0.125F)}, {2, face(0.75F, 0.75F, 0.125F, 0.125F)}},
     {{10, face(0, 0, 0.125F, 0.125F)}, {11, face(0.5F, 0.5F, 0.125F, 0.125F)}},                  {{1, 10}, {2, 11}}},
    {"UnequalCountsAreNotShifted",
     {{1, face(0.25F, 0.25F, 0.125F, 0.125F)}, {2, face(0.75F, 0.75F, 0.125F, 0.125F)}},
     {{10, face(0, 0, 0.125F, 0.125F)}},                                                           {}},
    {"NoExistingFaces",                     {{1, face(0, 0, 0.5F, 0.5F)}}, {},                    {}},
};
// clang-format on

class FaceMatchTest : public ::testing::TestWithParam<MatchCase> {};

// In the exactly-half row, the new 0.25 by 0.25 face lies inside the existing 0.5 by 0.25 one. The
// shared area, 0.0625, is then half of both the existing area and the union, and no match is
// expected. Widening the new face to 0.375 raises that share to 0.75, and it matches. In the
// double-claim row, new face 2 is shifted by 1/32, so faces 1 and 2 both cover existing face 10
// (0.234375 shared of a 0.265625 union), and neither of them gets it.
TEST_P(FaceMatchTest, MatchesByOverlapOfTheSameKind) {
  // In the shift rows, the new faces sit 0.25 right of and below the existing ones and overlap
  // none of them. With two faces on each side they still pair up one to one, but with a single
  // existing face the same new faces get nothing.
  EXPECT_EQ(Handler::matchFaceRegionsWithExisting(GetParam().newFaces, GetParam().existing),
            GetParam().expected);
}

// The lambda names each instance after its row, e.g.
// Table/FaceMatchTest.MatchesByOverlapOfTheSameKind/NoExistingFaces.
INSTANTIATE_TEST_SUITE_P(Table, FaceMatchTest, ::testing::ValuesIn(kMatchCases),
                         [](auto const& info) { return std::string(info.param.name); });

// Photo a (custom id 7) holds faces 0 and 1 after an update.
class FaceRegionMappingTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    start(querySettings());
    // The whole-image region and each face are stored as separate regions, so face0 and face1 get
    // their own stored ids, which idOf reads in the tests.
    storePhoto({"file:///a.jpg", 7, {{wholeImageRegion()}, {face0}, {face1}}, allPlugins()});
  }
  // Packs a region as an analysis entry: its segmenter, its type as unsigned, its local index and
  // its serialized geometry, with no feature values.
  static engine::RegionFeatures featuresOf(SharedRegion const& region) {
    return engine::RegionFeatures(
        region->getSegmenter(), static_cast<unsigned>(region->getRegionType()),
        region->getLocalIndex(), segmentation::serializeImageRegion(region));
  }

  SharedRegion const face0 = faceRegion(0, 0.1F, 0.1F, 0.2F);
  // face1's upper-left x of 0.5 is what the detachment test reads back to recognise it.
  SharedRegion const face1 = faceRegion(1, 0.5F, 0.5F, 0.2F);
  // The face types handed to the mapping and matching calls.
  std::vector<segmentation::RegionType> const types = {segmentation::FACE_REGION_0,
                                                       segmentation::FACE_REGION_1};
};

TEST_F(FaceRegionMappingTest, OldIdsMapToSuccessorsOrToMinusOne) {
  unsigned long long const replaced = 900001;
  unsigned long long const vanished = 900002;
  engine::database::operations::RegionFeaturesMap analysis;
  analysis.emplace(5, featuresOf(faceRegion(1, 0.52F, 0.5F, 0.2F)));  // now stored as face 1
  analysis.emplace(6, featuresOf(face0));
  // The old ids are replaced, vanished and face0's id; analysis key 5 descends from replaced and
  // key 6 from face0. Key 5 is face 1 moved 0.02 to the right: the shared area, 0.18 by 0.2 =
  // 0.036, over a union of 0.044 gives about 0.82, so replaced maps to face 1's id.
  auto const mapping = handler->getOldNewFaceRegionMapping(
      RegisteredImage("file:///a.jpg", 7), {replaced, vanished, idOf(face0)},
      {{5, replaced}, {6, idOf(face0)}}, analysis, types);
  // The values are signed so that -1 can mark an old id, like vanished, that has no analysis entry
  // and therefore no successor.
  EXPECT_EQ(mapping, (engine::FaceRegionMapping{{replaced, static_cast<long long>(idOf(face1))},
                                                {vanished, -1}}))
      << "face 0 kept its id and is not listed";
  // With no old ids the mapping is empty, whatever the analysis map holds.
  EXPECT_TRUE(
      handler->getOldNewFaceRegionMapping(RegisteredImage(7ULL), {}, {}, analysis, types).empty());
}

TEST_F(FaceRegionMappingTest, NewFacesMatchTheStoredOnes) {
  engine::database::operations::RegionFeaturesMap analysis;
  // Keys 21 and 22 are the stored faces moved 0.02 to the right, each sharing about 0.82 of the
  // union with its stored face. Key 23, the whole-image region, appears in no pair of the result.
  analysis.emplace(21, featuresOf(faceRegion(0, 0.12F, 0.1F, 0.2F)));
  analysis.emplace(22, featuresOf(faceRegion(1, 0.52F, 0.5F, 0.2F)));
  analysis.emplace(23, featuresOf(wholeImageRegion()));
  // Only the image is given here, so photo 7's stored faces are what the analysis is matched
  // against, and the pairs carry their stored ids.
  EXPECT_EQ(handler->matchFaceRegionsWithExisting(RegisteredImage(7ULL), analysis, types),
            (FaceRegionMatches{{21, idOf(face0)}, {22, idOf(face1)}}));
}

TEST_F(FaceRegionMappingTest, RemovedFacesAreReadBackAndAFailedReadIsNoEmptyList) {
  // Nothing has been removed yet, so the list is empty.
  EXPECT_TRUE(handler->getFaceRegionDetachments(RegisteredImage(7ULL)).empty());
  // Status code 0 means the removal of face 1 was accepted.
  ASSERT_EQ(statusOf(send(engine::messages::RemoveFaceRegionsRequest(RegisteredImage(7ULL),
                                                                     {idOf(face1)})))
                .first,
            0u);
  auto const removed = handler->getFaceRegionDetachments(RegisteredImage(7ULL));
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].first, 0u);
  // The detached region comes back with its geometry, and an upper-left x of 0.5 identifies it as
  // face 1.
  EXPECT_FLOAT_EQ(removed[0].second->getUpperLeft().first, 0.5F);

  // A failed read answered "none removed", so removed faces came back with
  // the next full update.
  db().exec("ALTER TABLE regions_detachments RENAME TO regions_detachments_elsewhere;");
  // With the table renamed, the read has to throw rather than return an empty list.
  try {
    handler->getFaceRegionDetachments(RegisteredImage(7ULL));
    // Reached only when the read returned normally.
    ADD_FAILURE() << "no exception";
  } catch (error_handling::TessivException const& e) {
    EXPECT_EQ(e.statusCode(), error_handling::DATABASE_OPERATION_FAILED);
    // rfind at position 0 tests for a prefix, so only the handler and operation names are fixed,
    // and the database's own message may follow them.
    EXPECT_EQ(e.description().rfind("RequestHandler: GetRegionsDetachmentsOperation: ", 0), 0u)
        << e.description();
  }
}

}  // namespace
}  // namespace qor::tessiv::testing
