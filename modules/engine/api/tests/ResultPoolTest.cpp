// The result records (failure values, the computed error flag, moving and
// copying constructors) and the pool that carries one of them to its caller.

#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "ApiTestSupport.hpp"
#include "qor/tessiv/api/ApiResultPool.hpp"

namespace qor::tessiv::api {
namespace {

using testing::Status;
using testing::statusOf;

// Shared failure status for every failure-record constructor below; statusOf reads it back as code
// 203 with the text "db", so that pair is what the failure records must keep.
StatusResult const kFailure(error_handling::DATABASE_OPERATION_FAILED, "db");

TEST(ResultsTest, FailureRecordsHoldTheStatusAndTheirFailureValues) {
  // The id of a failure is all bits set, not 0, which could be a region id.
  EXPECT_EQ(IdResult(kFailure).id, ~0ULL);
  // A record built from a failure status keeps its payload at a neutral value: zero counts, task
  // ids and limits, false flags, and (below) a CREATED task with zero progress.
  EXPECT_EQ(CountResult(kFailure).count, 0u);
  EXPECT_EQ(AsyncTaskIdResult(kFailure).taskId, 0u);
  AsyncTaskStatusResult const task(kFailure);
  EXPECT_EQ(task.taskStatus, AsyncTaskStatus::CREATED);
  // Progress is a pair, so both halves are compared at once against (0, 0).
  EXPECT_EQ(task.progress, std::make_pair(0.0F, 0.0F));
  DistanceLimitResult const limit(kFailure);
  EXPECT_EQ(std::make_pair(limit.distanceLimit, limit.distanceLimitNormalized),
            std::make_pair(0.0F, 0.0F));
  EXPECT_FALSE(DatabaseIntegrityResult(kFailure).hasIntactIntegrity);
  EXPECT_FALSE(BooleanResult(kFailure).value);
  EXPECT_EQ(TessivInfoResult(kFailure).imageCount, 0u);
  // A failure is not an error list: readers look at the status first.
  ImagesStatusResult const images(kFailure);
  EXPECT_EQ(statusOf(images.status), Status(203, "db"));
  EXPECT_FALSE(images.hasErrors);
  // Both maps stay empty, so a reader that skips the status sees no photos at all, not photos
  // without errors.
  EXPECT_TRUE(images.imagesStatus.empty() && images.imagesStatusCustomId.empty());
  EXPECT_FALSE(UpdateImagesResult(kFailure).hasErrors);
  // The similar-faces record also keeps the failure code and text, not only its empty payload.
  EXPECT_EQ(statusOf(SimilarFacesImagesResult(kFailure).status), Status(203, "db"));
}

// hasErrors is computed in the constructor from the two maps: true as soon as any entry in either
// map is not a default (success) StatusResult.
TEST(ResultsTest, HasErrorsTellsWhetherAnyPhotoFailed) {
  // Any non-default status works here; a default-constructed StatusResult counts as success in the
  // cases below.
  StatusResult const failed(error_handling::IMAGE_NOT_READABLE, "unreadable");
  using ByUri = ImagesStatusResult::StatusByFileUri;
  using ById = ImagesStatusResult::StatusByCustomId;
  // (by file URI, by custom id, has errors)
  std::tuple<ByUri, ById, bool> const cases[] = {
      {{}, {}, false},
      {{{"file:///a.jpg", StatusResult()}}, {{1, StatusResult()}}, false},
      {{{"file:///a.jpg", StatusResult()}, {"file:///b.jpg", failed}}, {}, true},
      {{{"file:///a.jpg", StatusResult()}}, {{1, StatusResult()}, {2, failed}}, true},
  };
  // The fourth case puts its only failure in the custom-id map, so the flag must look at both
  // maps, not just the file-URI one.
  for (auto const& [byUri, byId, expected] : cases) {
    // The case array is const, so each map is copied into a temporary before being handed to the
    // constructor.
    ImagesStatusResult const result{ByUri(byUri), ById(byId)};
    EXPECT_EQ(result.hasErrors, expected);
    // The summed sizes show the constructor keeps every entry of both maps and drops none.
    EXPECT_EQ(result.imagesStatus.size() + result.imagesStatusCustomId.size(),
              byUri.size() + byId.size());
    // The two extra {} arguments leave the update record's other inputs empty; its hasErrors
    // follows the same rule as ImagesStatusResult.
    EXPECT_EQ(UpdateImagesResult(ByUri(byUri), ById(byId), {}, {}).hasErrors, expected);
  }
}

TEST(ResultsTest, MovingConstructorsEmptyTheArgumentsCopyingOnesDoNot) {
  ImagesResult::ResultLists lists{{"overallList", {{"file:///a.jpg", 0.5}}}};
  ThumbnailsByFileUri thumbnails{{"file:///a.jpg", {1, 2}}};
  CustomIdsByFileUri ids{{"file:///a.jpg", 7}};
  // Rvalue arguments are moved in, not copied: afterwards the three local maps are empty.
  ImagesResult const images(std::move(lists), std::move(thumbnails), std::move(ids));
  EXPECT_EQ(images.resultLists.at("overallList").size(), 1u);
  // A record built from results rather than a status carries status code 0.
  EXPECT_EQ(images.status.statusCode, 0u);
  EXPECT_TRUE(lists.empty() && thumbnails.empty() &&
              ids.empty());  // NOLINT(bugprone-use-after-move)

  // Const lvalues go to the copying constructors, so the caller's containers must stay intact.
  ClusteringResult::Clusters const clusters{{1, 2}, {3}};
  EXPECT_EQ(ClusteringResult(clusters).clusters, clusters);
  FileUrisByIdsResult::FileUris const uris{{1, "file:///a.jpg"}};
  EXPECT_EQ(FileUrisByIdsResult(uris).fileUris, uris);
  // uris still holds its one entry after FileUrisByIdsResult copied it.
  EXPECT_EQ(uris.size(), 1u);
}

// The pool's getters, through the generic get<R>() every caller uses, named
// as the failure texts must name them.
template <class R>
void expectNamed(char const* name) {
  // A fresh, empty pool for every call, so get<R>() can only return the miss record: code 1 and a
  // text naming R.
  ApiResultPool pool;
  EXPECT_EQ(
      statusOf(pool.get<R>()->status),
      Status(1, std::string("This pool does not contain the requested result (") + name + ")"));
}

TEST(ResultPoolTest, AnEmptyPoolNamesTheMissingResult) {
  ApiResultPool pool;
  // takeStatusResult on an empty pool answers with the same code-1 text, naming StatusResult.
  EXPECT_EQ(statusOf(*pool.takeStatusResult()),
            Status(1, "This pool does not contain the requested result (StatusResult)"));
  // clang-format off
  expectNamed<ImagesStatusResult>("ImagesStatusResult");
  // One line per result type the pool serves; a new result type needs its own line here so its
  // failure text is checked.
  expectNamed<UpdateImagesResult>("UpdateImagesResult");
  expectNamed<AnnotationsResult>("AnnotationsResult");
  expectNamed<UpdateStepsResult>("UpdateStepsResult");
  expectNamed<AnnotationsByCustomIdsResult>("AnnotationsByCustomIdsResult");
  expectNamed<AnnotationListResult>("AnnotationListResult");
  expectNamed<TessivInfoResult>("TessivInfoResult");
  expectNamed<RecommendedTagsResult>("RecommendedTagsResult");
  expectNamed<RegionsResult>("RegionsResult");
  expectNamed<RegionsIdsResult>("RegionsIdsResult");
  expectNamed<RawRegionsResult>("RawRegionsResult");
  expectNamed<UnregisteredRegionsResult>("UnregisteredRegionsResult");
  expectNamed<UpdatedRegionsResult>("UpdatedRegionsResult");
  expectNamed<ImagesResult>("ImagesResult");
  expectNamed<SimilarFacesImagesResult>("SimilarFacesImagesResult");
  expectNamed<DistanceLimitResult>("DistanceLimitResult");
  expectNamed<DescriptorsResult>("DescriptorsResult");
  expectNamed<ErrorImagesResult>("ErrorImagesResult");
  expectNamed<FileUrisByIdsResult>("FileUrisByIdsResult");
  expectNamed<IdsByFileUrisResult>("IdsByFileUrisResult");
  expectNamed<ImageClusteringResult>("ImageClusteringResult");
  expectNamed<ImagesInDirectoryResult>("ImagesInDirectoryResult");
  expectNamed<RegisteredImagesResult>("RegisteredImagesResult");
  expectNamed<ThumbnailsResult>("ThumbnailsResult");
  expectNamed<ImagesRegistrationStatusResult>("ImagesRegistrationStatusResult");
  expectNamed<DatabaseIntegrityResult>("DatabaseIntegrityResult");
  expectNamed<PluginVersionsResult>("PluginVersionsResult");
  expectNamed<CountResult>("CountResult");
  expectNamed<IdResult>("IdResult");
  expectNamed<DuplicateImagesResult>("DuplicateImagesResult");
  expectNamed<AsyncTaskIdResult>("AsyncTaskIdResult");
  expectNamed<AsyncTaskStatusResult>("AsyncTaskStatusResult");
  // clang-format on
}

TEST(ResultPoolTest, AStatusServesEveryGetterAndStaysInItsSlot) {
  ApiResultPool pool;
  // Only a bare status is stored; the typed getters below must turn it into their own records.
  pool.put(std::make_unique<StatusResult>(kFailure));
  auto const images = pool.getImagesResult();
  // The typed record carries the stored failure and an empty payload.
  EXPECT_EQ(statusOf(images->status), Status(203, "db"));
  EXPECT_TRUE(images->resultLists.empty() && images->thumbnails.empty() &&
              images->customIds.empty());
  // The id getter gives the failure id (all bits set), as in the failure-record test.
  EXPECT_EQ(pool.getIdResult()->id, ~0ULL);
  // After two typed getters the status is still there: building typed records from it does not
  // take it out of its slot.
  EXPECT_EQ(statusOf(*pool.takeStatusResult()), Status(203, "db"));
}

TEST(ResultPoolTest, AResultIsHandedOutOnceAndAPlainStatusIsNotMadeUp) {
  ApiResultPool pool;
  pool.put(std::make_unique<CountResult>(5));
  // A stored typed result does not yield a StatusResult: takeStatusResult reports a miss even
  // though the pool holds a CountResult.
  EXPECT_EQ(statusOf(*pool.takeStatusResult()),
            Status(1, "This pool does not contain the requested result (StatusResult)"));
  // The first get hands out the stored count.
  EXPECT_EQ(pool.getCountResult()->count, 5u);
  // The second get finds the slot empty, so a result is handed out once.
  EXPECT_EQ(statusOf(pool.getCountResult()->status),
            Status(1, "This pool does not contain the requested result (CountResult)"));
}

TEST(ResultPoolTest, DestroyingAPoolFreesWhatItStillHolds) {
  // Held outside the pool so its use_count shows whether the pool's copy was released.
  auto const region = std::make_shared<Rectangle>(0.1F, 0.2F, 0.3F, 0.4F);
  {
    ApiResultPool pool;
    pool.put(std::make_unique<RawRegionsResult>(RawRegionsResult::Regions{{4, region}}));
    // Two owners: this test and the result stored in the pool.
    EXPECT_EQ(region.use_count(), 2);
  }
  // Back to one owner, so destroying the pool released the result it never handed out.
  EXPECT_EQ(region.use_count(), 1);
}

}  // namespace
}  // namespace qor::tessiv::api
