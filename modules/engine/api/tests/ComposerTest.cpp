// The response composer, reply family by reply family: what each reply
// becomes, through the pool getter its API function uses.

#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ApiTestSupport.hpp"
#include "qor/tessiv/engine/messages/AllReplies.hpp"

namespace qor::tessiv::api {
namespace {

namespace msg = engine::messages;
using engine::RegisteredImage;
using testing::ComposerTest;
using testing::Status;
using testing::statusOf;

// A ranking entry for an image known only by its URI, with no custom id.
engine::ImageResult found(std::string const& fileUri, double similarity) {
  return engine::ImageResult(RegisteredImage(fileUri), similarity);
}

TEST_F(ComposerTest, StatusRepliesFillTheStatusSlotAndUnknownRepliesFail) {
  // The engine code DATABASE_OPERATION_FAILED arrives in the result as number 203 with its text
  // unchanged, and the data fields stay empty.
  msg::StatusReply const failed(error_handling::DATABASE_OPERATION_FAILED, "db");
  auto const images = compose<ImagesResult>(failed);
  EXPECT_EQ(statusOf(images->status), Status(203, "db"));
  EXPECT_TRUE(images->resultLists.empty());
  EXPECT_EQ(statusOf(*compose<StatusResult>(msg::StatusReply(error_handling::SUCCESS, "ok"))),
            Status(0, "ok"));
  // The base Reply has no entry in the composer, so dispatch throws instead of returning a pool;
  // FrameTest shows the frame turning this into status 1.
  msg::Reply const plain;
  try {
    composer.dispatch(plain);
    ADD_FAILURE() << "a plain reply was composed";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(),
                 "ApiResponseComposer: composeResponse is not implemented for this Reply");
  }
}

TEST_F(ComposerTest, ImagesRepliesAlwaysCarryTheOverallList) {
  // Even an empty reply yields exactly one list, named overallList and empty, so callers can look
  // it up without a check.
  auto const empty = compose<ImagesResult>(msg::ImagesReply({}));
  ASSERT_EQ(empty->resultLists.size(), 1u);
  EXPECT_TRUE(empty->resultLists.at("overallList").empty());
  EXPECT_TRUE(empty->thumbnails.empty() && empty->customIds.empty());

  // a.jpg and b.jpg form the main ranking; a second list named overallList is added as a specific
  // list, and the expectation keeps the main one in its place.
  msg::ImagesReply reply({found("file:///a.jpg", 0.9), found("file:///b.jpg", 0.4)});
  reply.addSpecificFeatureList("Colour", {found("file:///b.jpg", 0.8)});
  reply.addSpecificFeatureList("overallList", {found("file:///c.jpg", 0.1)});
  reply.addThumbnail(engine::Thumbnail("file:///a.jpg", {1, 2}));
  reply.addThumbnail(engine::Thumbnail("file:///a.jpg", {3}));
  reply.addCustomId({"file:///a.jpg", 11});
  auto const images = compose<ImagesResult>(reply);
  using Ranking = ImagesResult::Ranking;
  EXPECT_EQ(images->resultLists,
            (ImagesResult::ResultLists{
                {"overallList", Ranking{{"file:///a.jpg", 0.9}, {"file:///b.jpg", 0.4}}},
                {"Colour", Ranking{{"file:///b.jpg", 0.8}}}}));
  // Of the two thumbnails for a.jpg only the first, {1, 2}, is kept.
  EXPECT_EQ(images->thumbnails, (ThumbnailsByFileUri{{"file:///a.jpg", {1, 2}}}));
  EXPECT_EQ(images->customIds, (CustomIdsByFileUri{{"file:///a.jpg", 11}}));
}

TEST_F(ComposerTest, AnnotationRepliesGiveDistinctNamesAndEveryTriple) {
  // Region 5 of a.jpg gets "a" from t1 and t2 and "b" from t1: names come out once each in
  // first-seen order, while every (name, tagger, confidence) triple stays.
  engine::RegisteredAnnotatedImageWithTaggerAndConfidence image("file:///a.jpg", 5, "a", "t1",
                                                                0.9F);
  image.addTaggingResult(5, engine::TaggingResult("a", 0.7F, "t2"));
  image.addTaggingResult(5, engine::TaggingResult("b", 0.5F, "t1"));
  auto const scored = compose<AnnotationsResult>(msg::AnnotationsWithConfidencesReply({image}));
  EXPECT_EQ(scored->localizedAnnotations.at("file:///a.jpg").at(5),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(scored->localizedTaggingResults.at("file:///a.jpg").at(5),
            (std::vector<TagTriple>{{"a", "t1", 0.9F}, {"a", "t2", 0.7F}, {"b", "t1", 0.5F}}));

  // Plain annotations: names as stored, the first record of a photo kept.
  auto const plain = compose<AnnotationsResult>(
      msg::AnnotationsReply({engine::RegisteredAnnotatedImage("file:///a.jpg", 5, "x"),
                             engine::RegisteredAnnotatedImage("file:///a.jpg", 6, "y")}));
  // Two records for a.jpg, regions 5 and 6: only the first record's region appears, and plain
  // annotations fill no tagging results.
  EXPECT_EQ(plain->localizedAnnotations.at("file:///a.jpg").count(5), 1u);
  EXPECT_EQ(plain->localizedAnnotations.at("file:///a.jpg").count(6), 0u);
  EXPECT_TRUE(plain->localizedTaggingResults.empty());

  // The image count and the per-name statistics are copied unchanged.
  auto const info = compose<TessivInfoResult>(msg::TessivInfoReply(3, {{"dog", 2}}));
  EXPECT_EQ(info->imageCount, 3u);
  EXPECT_EQ(info->annotationStatistics, (AnnotationStatistics{{"dog", 2}}));
}

TEST_F(ComposerTest, PhotosAreKeyedByCustomIdWhereTheyHaveOne) {
  msg::RegionsIdsReply::Regions regions;
  // a.jpg has custom id 7 and b.jpg none: each photo lands in exactly one of the two maps, by its
  // custom id where present, else by its URI.
  regions.emplace(RegisteredImage("file:///a.jpg", 7), std::vector<unsigned long long>{1, 2});
  regions.emplace(RegisteredImage("file:///b.jpg"), std::vector<unsigned long long>{3});
  auto const ids = compose<RegionsIdsResult>(msg::RegionsIdsReply(regions));
  EXPECT_EQ(ids->regionIdsCustomId, (RegionsIdsResult::ByCustomId{{7, {1, 2}}}));
  EXPECT_EQ(ids->regionIds, (RegionsIdsResult::ByFileUri{{"file:///b.jpg", {3}}}));

  // Analysis statuses with their numbers; custom ids only when the reply has
  // any.
  msg::ImagesRegistrationStatusReply const withoutIds(
      {{"file:///a.jpg", utility::ANALYSIS_STATUS_ANALYZED_BEFORE_STATUS}}, {});
  // The engine's analysis status becomes the API enumerator of the same name.
  auto const statuses = compose<ImagesRegistrationStatusResult>(withoutIds);
  EXPECT_EQ(statuses->imagesAnalysisStatus.at("file:///a.jpg"),
            AnalysisStatus::ANALYZED_BEFORE_STATUS);
  EXPECT_TRUE(statuses->customIds.empty());
  // customIds is filled only from the reply's second argument; the reply above passed an empty
  // one.
  EXPECT_EQ(compose<ImagesRegistrationStatusResult>(
                msg::ImagesRegistrationStatusReply({}, {{"file:///a.jpg", 4}}))
                ->customIds,
            (CustomIdsByFileUri{{"file:///a.jpg", 4}}));
}

TEST_F(ComposerTest, PerPhotoStatusesAndErrorsAreCarriedOver) {
  engine::Status const unreadable(error_handling::IMAGE_NOT_READABLE, "unreadable");
  // The first map is keyed by URI and the second by custom id; IMAGE_NOT_READABLE comes out as 103
  // and a default engine::Status as 0 with an empty text.
  auto const registered = compose<ImagesStatusResult>(
      msg::ImagesStatusReply({{"file:///a.jpg", engine::Status()}}, {{9, unreadable}}));
  // hasErrors is true here, with one failed entry, and false below, where the only status is a
  // success.
  EXPECT_TRUE(registered->hasErrors);
  EXPECT_EQ(statusOf(registered->imagesStatusCustomId.at(9)), Status(103, "unreadable"));
  EXPECT_EQ(statusOf(registered->imagesStatus.at("file:///a.jpg")), Status(0, ""));

  // The third argument maps regions of a.jpg to numbers that are carried over pair by pair, -1
  // included.
  auto const updated = compose<UpdateImagesResult>(msg::UpdateImagesReply(
      {{"file:///a.jpg", engine::Status()}}, {}, {{"file:///a.jpg", {{4, -1}, {5, 8}}}}, {}));
  EXPECT_FALSE(updated->hasErrors);
  EXPECT_EQ(updated->imagesFaceRegionsMap.at("file:///a.jpg"),
            (UpdateImagesResult::FaceRegionMapping{{4, -1}, {5, 8}}));

  auto const errors = compose<ErrorImagesResult>(msg::ErrorImagesReply(
      {engine::ErrorImage("file:///a.jpg", 3, engine::IMAGE_ERROR_NOT_READABLE)}));
  ASSERT_EQ(errors->errorImages.size(), 1u);
  // Each error image becomes a tuple of URI, id and kind; IMAGE_ERROR_NOT_READABLE is reported as
  // DECODE_ERROR.
  EXPECT_EQ(errors->errorImages[0],
            std::make_tuple(std::string("file:///a.jpg"), 3ULL, ImageErrors::DECODE_ERROR));
}

TEST_F(ComposerTest, DescriptorsAreGroupedPerPhotoInAssignmentOrder) {
  // a.jpg gets extractor B, then A; the list keeps that order rather than sorting by name, and
  // unregistered photos land in their own map.
  msg::DescriptorsReply reply;
  reply.addRegisteredImageExtractorResultAssignment({"file:///a.jpg", "B", {{1, {0.5F}}}});
  reply.addRegisteredImageExtractorResultAssignment({"file:///a.jpg", "A", {{1, {0.25F}}}});
  reply.addUnregisteredImageExtractorResultAssignment({"file:///n.jpg", "A", {{0, {1.0F}}}});
  auto const descriptors = compose<DescriptorsResult>(reply);
  auto const& a = descriptors->registeredImageDescriptors.at("file:///a.jpg");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].first, "B");
  EXPECT_EQ(a[1].second.at(1), std::vector<float>{0.25F});
  EXPECT_EQ(descriptors->unregisteredImageDescriptors.at("file:///n.jpg")[0].second.at(0),
            std::vector<float>{1.0F});
}

TEST_F(ComposerTest, DuplicateGroupsKeepTheirOrderAndEmptyGroups) {
  // The member's custom id 4 becomes its entry, followed by similarity 0.75 and the two flags as
  // given.
  engine::DuplicateImageResult const member(RegisteredImage("file:///a.jpg", 4), 0.75, true, false);
  auto const duplicates = compose<DuplicateImagesResult>(msg::DuplicateImagesReply(
      {{member}, {}}, {{8, engine::Status(error_handling::IMAGE_NOT_ANALYZED, "no codes")}}));
  ASSERT_EQ(duplicates->duplicateClusters.size(), 2u);
  EXPECT_EQ(duplicates->duplicateClusters[0],
            (std::vector<DuplicateImagesResult::Member>{{4, 0.75, true, false}}));
  EXPECT_TRUE(duplicates->duplicateClusters[1].empty());
  EXPECT_EQ(statusOf(duplicates->imageErrors.at(8)), Status(131, "no codes"));
}

TEST_F(ComposerTest, TaskStatesMapOntoThemselvesAndAnUnknownOneFails) {
  using engine::AsyncTaskStatus;
  // The four known states compare equal as numbers on both sides, and progress {30, 100} becomes a
  // pair of floats.
  for (auto const state : {AsyncTaskStatus::CREATED, AsyncTaskStatus::RUNNING,
                           AsyncTaskStatus::FINISHED, AsyncTaskStatus::CANCELED}) {
    auto const status = compose<AsyncTaskStatusResult>(msg::AsyncTaskStatusReply(state, {30, 100}));
    EXPECT_EQ(static_cast<unsigned>(status->taskStatus), static_cast<unsigned>(state));
    EXPECT_EQ(status->progress, std::make_pair(30.0F, 100.0F));
  }
  try {
    // 4 lies outside the four states above and throws TessivException with code 2 and the
    // kTaskStatusUnknown text, rather than returning a pool.
    composer.dispatch(msg::AsyncTaskStatusReply(static_cast<AsyncTaskStatus>(4), {0, 100}));
    ADD_FAILURE() << "state 4 was composed";
  } catch (error_handling::TessivException const& e) {
    EXPECT_EQ(Status(e.statusCode(), e.description()),
              Status(2, "ApiResponseComposer: AsyncTaskStatus is unknown"));
  }
  EXPECT_EQ(compose<AsyncTaskIdResult>(msg::AsyncTaskIdReply(12))->taskId, 12u);
}

// Each reply here carries one value or container that reaches its result field unchanged.
TEST_F(ComposerTest, SingleValueAndListRepliesAreCopied) {
  EXPECT_EQ(compose<CountResult>(msg::CountReply(6))->count, 6u);
  // Id 0 is a telling check: FrameTest shows an IdResult left unfilled holds ~0ULL, so 0 here must
  // come from the reply.
  EXPECT_EQ(compose<IdResult>(msg::IdReply(0))->id, 0u);
  EXPECT_TRUE(
      compose<DatabaseIntegrityResult>(msg::DatabaseIntegrityReply(true))->hasIntactIntegrity);
  // Both limits are copied in their order: raw first, normalized second.
  auto const limit = compose<DistanceLimitResult>(msg::DistanceLimitReply(0.25F, 0.5F));
  EXPECT_EQ(std::make_pair(limit->distanceLimit, limit->distanceLimitNormalized),
            std::make_pair(0.25F, 0.5F));
  EXPECT_EQ(compose<UpdateStepsResult>(msg::UpdateStepsReply({"Step"}))->updateSteps,
            std::vector<std::string>{"Step"});
  EXPECT_EQ(
      compose<PluginVersionsResult>(msg::PluginVersionsReply({{"P", {1, 2}}}))->pluginVersions,
      (PluginVersionsResult::PluginVersions{{"P", {1, 2}}}));
  EXPECT_EQ(compose<FileUrisByIdsResult>(msg::FileUrisByIdsReply({{1, "file:///a.jpg"}}))->fileUris,
            (FileUrisByIdsResult::FileUris{{1, "file:///a.jpg"}}));
  EXPECT_EQ(compose<IdsByFileUrisResult>(msg::IdsByFileUrisReply({{"file:///a.jpg", 1}}))->ids,
            (IdsByFileUrisResult::Ids{{"file:///a.jpg", 1}}));
  EXPECT_EQ(compose<ImagesInDirectoryResult>(msg::ImagesInDirectoryReply({"file:///a.jpg"}))
                ->registeredImageFileUris,
            std::vector<std::string>{"file:///a.jpg"});
  // The URI list and the custom ids come in separately; the test checks the ids.
  auto const special = compose<RegisteredImagesResult>(
      msg::RegisteredImagesReply({"file:///a.jpg"}, {{"file:///a.jpg", 2}}));
  EXPECT_EQ(special->customIds, (CustomIdsByFileUri{{"file:///a.jpg", 2}}));
  EXPECT_EQ(
      compose<AnnotationListResult>(msg::AnnotationListReply({{"cat", 4}}))->annotationStatistics,
      (AnnotationStatistics{{"cat", 4}}));
  EXPECT_EQ(compose<AnnotationsByCustomIdsResult>(msg::AnnotationsByCustomIdsReply({{3, {"cat"}}}))
                ->annotations.at(3),
            std::vector<std::string>{"cat"});
  EXPECT_EQ(compose<UpdatedRegionsResult>(msg::UpdatedRegionsReply({{"file:///a.jpg", {{1, 2}}}}))
                ->updatedRegions.at("file:///a.jpg")
                .at(1),
            2u);
  auto const clusters = compose<ImageClusteringResult>(
      msg::ImageClusteringReply(msg::ImageClusteringReply::ClustersCustomId{{{5, 1}}}));
  EXPECT_TRUE(clusters->clustersFileUri.empty());
  EXPECT_EQ(clusters->clustersCustomId.at(0).at(0), std::make_pair(5ULL, 1ULL));
  auto const thumbnails = compose<ThumbnailsResult>(msg::ThumbnailsReply(
      {engine::Thumbnail("file:///a.jpg", {1}), engine::Thumbnail("file:///a.jpg", {2})}));
  // As with ImagesReply, only the first thumbnail of a URI is kept.
  EXPECT_EQ(thumbnails->thumbnails, (ThumbnailsByFileUri{{"file:///a.jpg", {1}}}));
}

}  // namespace
}  // namespace qor::tessiv::api
