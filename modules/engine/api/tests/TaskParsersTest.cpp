// The parsers of duplicates, culling, sorting, asynchronous tasks and
// maintenance.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "ParserTestSupport.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/tessiv/engine/messages/requests/AddUpdateStepRequest.hpp"
#include "qor/tessiv/engine/messages/requests/BackupDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CancelAsyncTaskRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FilterDuplicateImagesByFileHashesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FindDuplicateImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetEntireImageRegionIdRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetNumberOfImagesRequiringBitcodeRepairRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageSortingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/PerformAutoCullingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemovePluginsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateTaggerRequest.hpp"

namespace qor::tessiv::api {
namespace task_parsers_test {

using engine::FindDuplicatesMethod;
using engine::messages::FindDuplicateImagesRequest;
using testing::nameOf;
using testing::refusalOf;
using CustomIds = std::vector<unsigned long long>;

// One parser shared by every test; its parse methods are called on a const object.
const ApiRequestParser kParser;
// Capture times by custom id; the negative value for 8 must survive parsing unchanged.
const CaptureTimes kTimes = {{7, 1000}, {8, -5}};
// One thumbnail URI by custom id, used by the SSIM variants.
const ThumbnailFileUris kThumbnails = {{7, "file:///t7.jpg"}};
const CustomIds kNone;

// The request's settings as text (numbers in the classic locale), for one
// comparison per variant.
std::string settingsOf(FindDuplicateImagesRequest const& request) {
  // Builds one comparable line from every setting; the float limits go through generalText in the
  // classic locale, so 0.25 prints "0.25" and 0 prints "0" whatever the process locale. The method
  // is printed as its enum's integer value.
  return "method " + std::to_string(static_cast<int>(request.findDuplicatesMethod())) +
         " bitcode '" + request.bitcodeFeatureType() + "' descriptor '" +
         request.descriptorFeatureType() + "' bits " + std::to_string(request.numberOfBitsToUse()) +
         " bitcodeLimit " + std::to_string(request.bitcodeDistanceLimit()) + " descriptorLimit " +
         independent::generalText(request.descriptorDistanceLimit()) + " ssim " +
         independent::generalText(request.ssimDistanceLimit()) + " times " +
         std::to_string(request.timestamps().size()) + " thumbnails " +
         std::to_string(request.thumbnailsForSsim().size()) + " clusters " +
         std::to_string(request.clusters().size()) + " threads " +
         std::to_string(request.numThreads());
}

// A variant's data factory paired with the settings line its parsed request must produce.
struct VariantCase {
  // A factory rather than a stored object, so each parse below starts from fresh data.
  std::function<std::unique_ptr<FindDuplicateImagesData>()> make;
  std::string settings;
};

// The six cases share data; only the variant class changes, so each expected line shows where that
// class's arguments land in the request.
TEST(DuplicateParser, EachVariantSetsItsMethodAndFields) {
  const DuplicateClusters groups = {{{7, 0.3, true, false}, {8, 0.9, false, true}}};
  const std::vector<VariantCase> cases = {
      {[] {
         // Here the second argument, 48, lands in the number of bits to use.
         return std::make_unique<FindDuplicateImagesFastWithBitcodesData>("B", 48, CustomIds{7},
                                                                          kTimes, 4);
       },
       "method 2 bitcode 'B' descriptor '' bits 48 bitcodeLimit 0 descriptorLimit 0 "
       "ssim 0 times 2 thumbnails 0 clusters 0 threads 4"},
      {[] {
         // The same argument position, 12, lands in the bitcode distance limit here, and "B" is
         // still read as the bitcode type, not the descriptor type.
         return std::make_unique<FindDuplicateImagesWithDescriptorsData>("B", 12, CustomIds{7},
                                                                         kTimes, 4);
       },
       "method 3 bitcode 'B' descriptor '' bits 0 bitcodeLimit 12 descriptorLimit 0 "
       "ssim 0 times 2 thumbnails 0 clusters 0 threads 4"},
      {[&] {
         // Refinement takes existing clusters instead of custom ids, so it has no capture times
         // and one cluster.
         return std::make_unique<RefineDuplicatesWithSsimData>(groups, 0.25f, kThumbnails, 4);
       },
       "method 4 bitcode '' descriptor '' bits 0 bitcodeLimit 0 descriptorLimit 0 "
       "ssim 0.25 times 0 thumbnails 1 clusters 1 threads 4"},
      {[] {
         // Shares method value 0 with the fast-with-descriptors variant below; the two differ only
         // in which limit and feature type they fill.
         return std::make_unique<FindDuplicateImagesFastWithSsimData>("B", 48, 0.25f, CustomIds{7},
                                                                      kThumbnails, kTimes, 4);
       },
       "method 0 bitcode 'B' descriptor '' bits 48 bitcodeLimit 0 descriptorLimit 0 "
       "ssim 0.25 times 2 thumbnails 1 clusters 0 threads 4"},
      {[] {
         // 0.5 fills the descriptor limit and "D" the descriptor feature type.
         return std::make_unique<FindDuplicateImagesFastWithDescriptorsData>(
             "B", "D", 48, 0.5f, CustomIds{7}, kTimes, 4);
       },
       "method 0 bitcode 'B' descriptor 'D' bits 48 bitcodeLimit 0 descriptorLimit 0.5 "
       "ssim 0 times 2 thumbnails 0 clusters 0 threads 4"},
      {[] {
         // Like the descriptor variant, 12 fills the bitcode limit rather than the bit count, and
         // 0.25 fills the SSIM limit.
         return std::make_unique<FindDuplicateImagesAccurateData>("B", 12, 0.25f, CustomIds{7},
                                                                  kThumbnails, kTimes, 4);
       },
       "method 1 bitcode 'B' descriptor '' bits 0 bitcodeLimit 12 descriptorLimit 0 "
       "ssim 0.25 times 2 thumbnails 1 clusters 0 threads 4"},
  };
  for (std::size_t type = 0; type < cases.size(); ++type) {
    auto const data = cases[type].make();
    // The asynchronous flag alternates (true for even variants), so every parse covers one of the
    // two modes.
    auto const request = kParser.parseFindDuplicateImagesData(*data, type % 2 == 0);
    EXPECT_EQ(settingsOf(*request), cases[type].settings) << "variant " << type;
    EXPECT_EQ(request->asynchronous(), type % 2 == 0);
    // Only the refinement variant (index 2) has no search images, since it is given clusters
    // instead of custom ids.
    EXPECT_EQ(request->hasSearchImages(), type != 2) << "variant " << type;
    // A single id list becomes search images, never the source or destination sets.
    EXPECT_FALSE(request->hasSourceImages() || request->hasDestinationImages());
  }
  auto const refinement = kParser.parseFindDuplicateImagesData(*cases[2].make(), false);
  // The refinement request's first cluster, built from the two-member group.
  auto const& members = refinement->clusters().at(0);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(nameOf(members[0].registeredImage()), "#7");
  // Though built with 0.3 and 0.9, both members read 1.0: the parser does not carry the given
  // similarity over.
  EXPECT_EQ(members[0].similarityValue(), 1.0);
  // The source and destination flags of member 0 follow its input (true, false).
  EXPECT_TRUE(members[0].fromSource() && !members[0].fromDestination());
  EXPECT_EQ(members[1].similarityValue(), 1.0);

  auto const times = kParser.parseFindDuplicateImagesData(*cases[0].make(), false)->timestamps();
  // Times come through as given; 8 keeps its negative value.
  EXPECT_EQ(times.at(8), -5);
}

TEST(DuplicateParser, ComparedSetsUnknownTypesAndMismatchedVariants) {
  // Two id lists make a compared request: the first becomes the source set, the second the
  // destination set, and no search images are set.
  FindDuplicateImagesFastWithBitcodesData compared("B", 48, CustomIds{1, 2}, CustomIds{3}, kTimes,
                                                   0);
  auto const request = kParser.parseFindDuplicateImagesData(compared, false);
  EXPECT_FALSE(request->hasSearchImages());
  EXPECT_EQ(request->sourceImages(), (FindDuplicateImagesRequest::CustomIds{1, 2}));
  EXPECT_EQ(request->destinationImages(), FindDuplicateImagesRequest::CustomIds{3});
  // A thread count of 0 is passed through as 0.
  EXPECT_EQ(request->numThreads(), 0u);

  // A value outside the known types is refused with code 100 and a text that names the number.
  compared.type = static_cast<FindDuplicateImagesDataType>(6);
  EXPECT_EQ(refusalOf([&] { kParser.parseFindDuplicateImagesData(compared, false); }),
            "100 FindDuplicateImagesData: Unknown FindDuplicateImagesDataType: 6");
  compared.type = FindDuplicateImagesDataType::FAST_WITH_SSIM;
  // With the type set to a variant that does not match the object's class, the parser's read of
  // the data as that class fails with std::bad_cast.
  EXPECT_THROW(kParser.parseFindDuplicateImagesData(compared, true), std::bad_cast);
}

TEST(DuplicateParser, FileHashFilteringNamesEveryMemberByItsFile) {
  // Two clusters, the second empty, with a file URI for each member id.
  FilterDuplicateImagesByFileHashesData data({{{7, 0.2, true, true}, {8, 0.4, false, false}}, {}},
                                             {{7, "file:///7.jpg"}, {8, "file:///8.jpg"}});
  auto const request = kParser.parseFilterDuplicateImagesByFileHashesData(data, true);
  EXPECT_TRUE(request->asynchronous());
  ASSERT_EQ(request->clusters().size(), 2u);
  // An empty cluster is kept rather than dropped.
  EXPECT_TRUE(request->clusters()[1].empty());
  auto const& member = request->clusters()[0][1];
  // The member's name joins its file URI and "#" with its custom id; refinement members without a
  // URI show only "#7".
  EXPECT_EQ(nameOf(member.registeredImage()), "file:///8.jpg#8");
  // As with refinement, the given similarity (0.4) is replaced by 1.0.
  EXPECT_EQ(member.similarityValue(), 1.0);

  // Member 9 has no file URI, so the whole request is refused.
  data.clusters.push_back({{9, 1.0, false, false}});
  EXPECT_EQ(refusalOf([&] { kParser.parseFilterDuplicateImagesByFileHashesData(data, false); }),
            "100 FilterDuplicateImagesByFileHashesData: File URIs are required for all images");
}

TEST(CullingParser, ContainersAreRehashedAndQuotasSetWhenGiven) {
  // One face region, used both as a region of an input collection and as the key of its
  // annotations.
  const PerformAutoCullingData::FileUriRegionId face{"file:///a.jpg", 3};
  PerformAutoCullingData data({{{"file:///a.jpg", "file:///b.jpg"}}}, {{face}},
                              {{"file:///a.jpg", {{"sky", 0.5f}}}}, {{face, {{"smile", 0.9f}}}},
                              true, false);
  // No per-scene quota was set, so neither quota is reported.
  auto const plain = kParser.parsePerformAutoCullingData(data);
  EXPECT_FALSE(plain->hasNumImagesPerScene());
  EXPECT_FALSE(plain->hasPercentageOfImagesPerScene());
  EXPECT_EQ(plain->inputCollections().at(0).at(0).size(), 2u);
  EXPECT_EQ(plain->inputCollectionsWithRegions().at(0).count(face), 1u);
  EXPECT_EQ(plain->annotationsWithRegions().at(face).at(0).first, "smile");
  // The two trailing constructor flags (true, false) surface here.
  EXPECT_TRUE(plain->getCustomIds());
  EXPECT_FALSE(plain->cullRemainingScenesWithoutFaces());

  // Setting a count quota leaves the percentage quota unset.
  data.setNumImagesPerScene(3);
  auto const counted = kParser.parsePerformAutoCullingData(data);
  EXPECT_TRUE(counted->hasNumImagesPerScene());
  EXPECT_EQ(counted->numImagesPerScene(), 3u);
  EXPECT_FALSE(counted->hasPercentageOfImagesPerScene());
}

TEST(TaskParsers, TasksAndMaintenanceCarryTheirValues) {
  // Task requests carry their task id unchanged.
  EXPECT_EQ(kParser.parseGetAsyncTaskStatusData(GetAsyncTaskStatusData(41))->taskId(), 41u);
  EXPECT_EQ(kParser.parseCancelAsyncTaskData(CancelAsyncTaskData(42))->taskId(), 42u);
  auto const result = kParser.parseGetAsyncTaskResultData(
      GetAsyncTaskResultData(43), engine::AsyncTaskType::FILTER_DUPLICATE_IMAGES_BY_FILE_HASHES);
  EXPECT_EQ(result->taskId(), 43u);
  // The async task type given beside the data is kept with the request.
  EXPECT_EQ(result->asyncTaskType(), engine::AsyncTaskType::FILTER_DUPLICATE_IMAGES_BY_FILE_HASHES);
  EXPECT_TRUE(kParser.parseRepairBitcodesData(true)->asynchronous());
  // These two requests take no input; parsing them still produces a request.
  EXPECT_NE(kParser.parseGetNumberOfImagesRequiringBitcodeRepair(), nullptr);
  EXPECT_NE(kParser.parseGetEntireImageRegionId(), nullptr);

  EXPECT_EQ(kParser.parseBackupDatabaseData(BackupDatabaseData("/backup/x.db"))->destinationPath(),
            "/backup/x.db");
  EXPECT_EQ(kParser.parseAddUpdateStepData(AddUpdateStepData("step-3"))->updateStepIdentifier(),
            "step-3");
  auto const tagger = kParser.parseUpdateTaggerData(UpdateTaggerData("T"));
  EXPECT_EQ(tagger->taggerType(), "T");
  // Only the tagger type was given, so the old name stays empty.
  EXPECT_TRUE(tagger->oldName().empty());
  auto const removal =
      kParser.parseRemovePluginsData(RemovePluginsData({"S"}, {"F"}, {"M"}, {"T"}));
  // Each list's single entry is joined in getter order; "SFMT" shows that none of the four lists
  // were swapped.
  EXPECT_EQ(removal->segmenterTypes().at(0) + removal->featureTypes().at(0) +
                removal->bitcodeMapperTypes().at(0) + removal->taggerTypes().at(0),
            "SFMT");
  auto const sorting =
      kParser.parseImageSortingData(ImageSortingData({7, 8}, {{7, 70}}, {"sky", "sea"}));
  // Custom ids keep their order, 7 then 8.
  EXPECT_EQ(sorting->registeredImageCustomIds(), (CustomIds{7, 8}));
  // The region map keeps its 7 to 70 entry.
  EXPECT_EQ(sorting->regions().at(7), 70u);
  EXPECT_EQ(sorting->annotations().size(), 2u);
}

}  // namespace task_parsers_test
}  // namespace qor::tessiv::api
