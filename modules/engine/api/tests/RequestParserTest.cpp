// The parsers of registration, files, photo lists and annotations.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ParserTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/tessiv/engine/messages/requests/AddAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ConfirmAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/DeregisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsByCustomIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsWithConfidencesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetErrorImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesWithSpecialStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetThumbnailsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageClusteringRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationRelationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveFaceRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUriRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateImagesRequest.hpp"

namespace qor::tessiv::api {
namespace request_parser_test {

using testing::namesOf;
using testing::refusalOf;
using Strings = std::vector<std::string>;

// One const parser serves every test, so each parse call must be a const method.
const ApiRequestParser kParser;
const std::string kA = "file:///a.jpg";
const std::string kB = "file:///b.jpg";

TEST(RegistrationParser, ExtrasAliasesAndFlagsReachTheRequest) {
  // kA is given custom id 11, which shows in its name as "#11"; kB has none.
  RegisterImagesData data({kA, kB}, {{kA, 11}});
  data.setUnregisteredImageProperties(kA, ImageProperties(ExifOrientation::RIGHT_TOP, true));
  data.setUnregisteredImageRegion(kA, std::make_shared<Rectangle>(0.1f, 0.2f, 0.4f, 0.6f));
  data.addUnregisteredImageAlias(kA, ImageAlias("file:///alias-a.jpg"));
  data.addUnregisteredImageAlias(kB, ImageAlias("file:///alias-b.jpg", 22));
  // This alias belongs to a URI that is not in the photo list, and it is dropped: only two aliases
  // reach the request.
  data.addUnregisteredImageAlias("file:///unlisted.jpg", ImageAlias("file:///alias-c.jpg"));
  data.setStoreOriginal(false);
  data.setAnalyze(false);
  data.setAutocomplete(true);

  auto const request = kParser.parseRegisterImagesData(data);
  auto const& images = request->unregisteredImages();
  EXPECT_EQ(namesOf(images), (Strings{kA + "#11", kB}));
  EXPECT_EQ(images[0].imageProperties().exifOrientation(), engine::EXIF_ORIENTATION_RIGHT_TOP);
  EXPECT_TRUE(images[0].imageProperties().convertToGrayscale());
  auto const* region = dynamic_cast<algorithms::segmentation::RectangularImageRegion const*>(
      images[0].imageRegion().get());
  ASSERT_NE(region, nullptr);
  // A rectangle registered here gets the same indices as one in recommended tags: local 10001,
  // global 0.
  EXPECT_EQ(region->getLocalIndex(), 10001);
  EXPECT_EQ(region->getGlobalIndex(), 0);
  EXPECT_FLOAT_EQ(region->getUpperLeft().first, 0.1f);
  // A photo with no region set gets a null region pointer.
  EXPECT_EQ(images[1].imageRegion(), nullptr);

  auto const& aliases = request->getImageAliases();
  ASSERT_EQ(aliases.size(), 2u);
  EXPECT_EQ(testing::nameOf(aliases.at(kA)), "file:///alias-a.jpg");
  EXPECT_EQ(testing::nameOf(aliases.at(kB)), "file:///alias-b.jpg#22");
  EXPECT_FALSE(request->storeOriginal());
  EXPECT_FALSE(request->analyze());
  EXPECT_TRUE(request->autocomplete());
}

// One row of the update table. modeInRequest and taggerTypesToRemove are checked only when the
// parse succeeds.
struct UpdateCase {
  std::string what;
  TaggerUpdateAnnotationsMode mode;
  UpdateImagesData::PluginNames featureTypes;
  UpdateImagesData::PluginNames taggerTypes;
  std::string outcome;  // the refusal, or "accepted"
  engine::TaggerUpdateAnnotationsMode modeInRequest;
  std::size_t taggerTypesToRemove;
};

// KEEP_ALL_BUT_EXCLUDED needs tagger types, and feature types alone still count as a full update.
// UPDATE_REQUESTED_TAGGERS is accepted either way. Mode 2 is refused as unknown (code 2) whether
// or not tagger types are given. The one tagger type to remove reaches the request only when
// tagger types are set.
TEST(UpdateParser, AnnotationsModeIsCheckedAfterThePlugins) {
  using Mode = TaggerUpdateAnnotationsMode;
  using EngineMode = engine::TaggerUpdateAnnotationsMode;
  const auto kKeep = EngineMode::KEEP_ALL_BUT_EXCLUDED;
  const auto kDefault = EngineMode::UPDATE_REQUESTED_TAGGERS;
  const std::string kFull =
      "100 set TaggerUpdateAnnotationsMode is not allowed in full update. Call setPlugins first "
      "to specify taggerTypes.";
  const std::string kUnknown =
      "2 ApiRequestParser: Unable to convert unknown "
      "TaggerUpdateAnnotationsMode";
  const std::vector<UpdateCase> cases = {
      {"mode 1 with tagger types", Mode::KEEP_ALL_BUT_EXCLUDED, {}, {"T"}, "accepted", kKeep, 1},
      {"mode 1, full update", Mode::KEEP_ALL_BUT_EXCLUDED, {}, {}, kFull, kDefault, 0},
      {"mode 1, feature types only", Mode::KEEP_ALL_BUT_EXCLUDED, {"F"}, {}, kFull, kDefault, 0},
      {"mode 0, full update", Mode::UPDATE_REQUESTED_TAGGERS, {}, {}, "accepted", kDefault, 0},
      {"mode 0 with tagger types",
       Mode::UPDATE_REQUESTED_TAGGERS,
       {},
       {"T"},
       "accepted",
       kDefault,
       1},
      {"mode 2", static_cast<Mode>(2), {}, {"T"}, kUnknown, kDefault, 0},
      {"mode 2, full update", static_cast<Mode>(2), {}, {}, kUnknown, kDefault, 0},
  };
  for (auto const& c : cases) {
    UpdateImagesData data({kA});
    data.setPlugins(c.featureTypes, c.taggerTypes);
    data.setTaggerTypesToRemove({"Old"});
    data.setTaggerUpdateAnnotationsMode(c.mode, {"Excluded"});
    data.setMatchFaceRegions(false);
    // Stays null when the parse is refused, so the checks below run only for accepted cases.
    std::unique_ptr<engine::messages::UpdateImagesRequest> request;
    EXPECT_EQ(refusalOf([&] { request = kParser.parseUpdateImagesData(data); }), c.outcome)
        << c.what;
    if (request) {
      EXPECT_EQ(request->taggerUpdateAnnotationsMode(), c.modeInRequest) << c.what;
      EXPECT_EQ(request->taggerTypesToRemove().size(), c.taggerTypesToRemove) << c.what;
      EXPECT_EQ(request->taggerTypes().size(), c.taggerTypes.size()) << c.what;
      EXPECT_FALSE(request->matchFaceRegions());
    }
  }
}

TEST(UpdateParser, ImagesAndAliasesAreBuiltBeforeTheModeIsChecked) {
  // The unknown shape is refused before the unknown mode 9, so images are built before the mode is
  // checked.
  UpdateImagesData data({kA}, {{kA, 5}});
  data.setImageRegion(kA, std::make_shared<ImageRegion>());
  data.setTaggerUpdateAnnotationsMode(static_cast<TaggerUpdateAnnotationsMode>(9), {});
  EXPECT_EQ(refusalOf([&] { kParser.parseUpdateImagesData(data); }),
            "100 given ImageRegion not implemented");

  // kB's custom id 5 shows in its name as "#5". matchFaceRegions is never set here and comes out
  // true.
  UpdateImagesData plain({kA, kB}, {{kB, 5}});
  plain.addImageAlias(kB, ImageAlias("file:///alias.jpg"));
  plain.setStoreOriginal(false);
  auto const request = kParser.parseUpdateImagesData(plain);
  EXPECT_EQ(namesOf(request->registeredImages()), (Strings{kA, kB + "#5"}));
  EXPECT_EQ(request->getImageAliases().count(kB), 1u);
  EXPECT_FALSE(request->storeOriginal());
  EXPECT_TRUE(request->matchFaceRegions());
}

TEST(PhotoListParsers, FileUrisComeBeforeCustomIds) {
  // With both photo lists, file URIs come first and then custom ids; the directories are dropped
  // when photos are given.
  DeregisterImagesData both({kA, kB});
  both.customIds = {7};
  both.directoriesToDeregister = {{"file:///d/", true}};
  auto const images = kParser.parseDeregisterImagesData(both);
  EXPECT_EQ(namesOf(images->registeredImages()), (Strings{kA, kB, "#7"}));
  EXPECT_TRUE(images->directoriesToDeregister().empty());

  auto const folders = kParser.parseDeregisterImagesData(
      DeregisterImagesData(DeregisterImagesData::Directories{{"file:///d/", true}}));
  ASSERT_EQ(folders->directoriesToDeregister().size(), 1u);
  EXPECT_EQ(folders->directoriesToDeregister()[0].directory, "file:///d/");
  EXPECT_TRUE(folders->directoriesToDeregister()[0].isRecursive);
  EXPECT_EQ(refusalOf([] { kParser.parseDeregisterImagesData(DeregisterImagesData(Strings{})); }),
            "100 ApiRequestParser: DeregisterImagesData: Either registered images or directories "
            "must be specified");

  // Custom ids 7 and 8 follow the file URI, just as for deregistration.
  GetThumbnailsData thumbnails(std::vector<unsigned long long>{7, 8});
  thumbnails.fileUris = {kA};
  EXPECT_EQ(namesOf(kParser.parseGetThumbnailsData(thumbnails)->registeredImages()),
            (Strings{kA, "#7", "#8"}));

  ConfirmAnnotationsData confirmed(Strings{kA}, {"sky"}, "S");
  confirmed.customIds = {9};
  EXPECT_EQ(namesOf(kParser.parseConfirmAnnotationsData(confirmed)->registeredImages()),
            (Strings{kA, "#9"}));

  // A single-photo request built from custom id 7 is named "#7"; one built from a URI keeps the
  // URI.
  EXPECT_EQ(testing::nameOf(
                kParser.parseUpdateFileUriData(UpdateFileUriData(7ull, kB))->registeredImage()),
            "#7");
  EXPECT_EQ(
      testing::nameOf(kParser.parseUpdateFileUriData(UpdateFileUriData(kA, kB))->registeredImage()),
      kA);
  // An empty file URI is expected to come out named "#0".
  EXPECT_EQ(
      testing::nameOf(kParser.parseRemoveFaceRegionsData(RemoveFaceRegionsData(std::string(), {1}))
                          ->registeredImage()),
      "#0");
}

TEST(PhotoListParsers, ErrorCodesAndSpecialStatus) {
  // Without an argument no error-code filter is set, while ImageErrors::NONE sets one to
  // IMAGE_ERROR_NONE.
  auto const all = kParser.parseGetErrorImagesData(GetErrorImagesData());
  EXPECT_FALSE(all->hasErrorCode());
  auto const none = kParser.parseGetErrorImagesData(GetErrorImagesData(ImageErrors::NONE));
  EXPECT_TRUE(none->hasErrorCode());
  EXPECT_EQ(none->errorCode(), engine::IMAGE_ERROR_NONE);

  auto const single = kParser.parseGetImagesWithSpecialStatusData(
      GetImagesWithSpecialStatusData(ImagesSpecialStatus::SINGLE_REGION, {}));
  EXPECT_EQ(single->specialStatus(), engine::ImagesSpecialStatus::SINGLE_REGION);
  EXPECT_FALSE(single->hasRestrictionCustomIds());
  auto const unannotated = kParser.parseGetImagesWithSpecialStatusData(
      GetImagesWithSpecialStatusData(ImagesSpecialStatus::NO_ANNOTATIONS, {4}));
  // The API's NO_ANNOTATIONS maps to the engine's NOT_ANNOTATED, and the restriction ids pass
  // through.
  EXPECT_EQ(unannotated->specialStatus(), engine::ImagesSpecialStatus::NOT_ANNOTATED);
  EXPECT_EQ(unannotated->restrictionCustomIds(), std::vector<unsigned long long>{4});
  // Both 2 and the largest 32-bit value fall outside the known statuses and are refused with code
  // 2.
  for (std::uint32_t status : {2u, 0xffffffffu}) {
    EXPECT_EQ(refusalOf([&] {
                kParser.parseGetImagesWithSpecialStatusData(
                    GetImagesWithSpecialStatusData(static_cast<ImagesSpecialStatus>(status), {}));
              }),
              "2 ApiResponseComposer: can not convert ImagesSpecialStatus");
  }
}

TEST(PhotoListParsers, ClusteringTakesFileUrisThenCustomIdsThenAll) {
  // With file URIs present, custom id 7 is ignored, and the timestamps and cluster assignments are
  // keyed by URI.
  ImageClusteringData byUri({kA}, "S", "F", {{kA, 100}}, {{kA, 2}}, 0.5f, 3, true);
  byUri.customIds = {7};
  auto const uris = kParser.parseImageClusteringData(byUri);
  EXPECT_EQ(namesOf(uris->registeredImages()), Strings{kA});
  EXPECT_EQ(uris->timestamps().at(kA), 100);
  EXPECT_EQ(uris->userDefinedClusterAssignmentsFileUri().at(kA), 2);

  // The custom-id form lists "#7", keys assignments by id and sets getCustomId.
  auto const ids = kParser.parseImageClusteringData(ImageClusteringData(
      std::vector<unsigned long long>{7}, "S", "F", true, {{7, 4}}, 0.5f, 3, false));
  EXPECT_EQ(namesOf(ids->registeredImages()), Strings{"#7"});
  EXPECT_EQ(ids->userDefinedClusterAssignmentsCustomId().at(7), 4);
  EXPECT_TRUE(ids->getCustomId());

  // The form with neither URIs nor ids yields an empty registered list.
  auto const all =
      kParser.parseImageClusteringData(ImageClusteringData("S", "F", false, 0.5f, 3, false));
  EXPECT_TRUE(all->registeredImages().empty());
  EXPECT_EQ(all->numIterations(), 3u);
}

TEST(AnnotationParsers, RegionPairsOutrankPhotos) {
  // Once region pairs exist, the photo list and the segmenter type are dropped. Pairs keyed by URI
  // come before pairs keyed by custom id.
  AddAnnotationsData added(FileUriRegionIds{{kA, 3}}, {{"sky", "CustomTagger"}});
  added.customIdRegionIds = {{7, 4}};
  added.fileUris = {kB};
  added.segmenterType = "S";
  auto const regions = kParser.parseAddAnnotationsData(added);
  ASSERT_EQ(regions->registeredImageRegions().size(), 2u);
  EXPECT_EQ(testing::nameOf(regions->registeredImageRegions()[0].first), kA);
  EXPECT_EQ(regions->registeredImageRegions()[1].second, 4u);
  EXPECT_TRUE(regions->registeredImages().empty());
  EXPECT_TRUE(regions->segmenterType().empty());

  auto const photos = kParser.parseAddAnnotationsData(
      AddAnnotationsData(Strings{kA}, {{"sky", "CustomTagger"}}, "S"));
  EXPECT_EQ(namesOf(photos->registeredImages()), Strings{kA});
  EXPECT_EQ(photos->segmenterType(), "S");

  RemoveAnnotationRelationsData relations(Strings{kA}, {"sky"}, Strings{"T1", "T2"});
  relations.customIds = {7};
  auto const removed = kParser.parseRemoveAnnotationRelationsData(relations);
  EXPECT_EQ(namesOf(removed->registeredImages()), (Strings{kA, "#7"}));
  EXPECT_EQ(removed->taggerTypes(), (Strings{"T1", "T2"}));
  // Adding region pairs to the same data replaces the photo list (kA, "#7") with the single pair
  // for custom id 7.
  relations.customIdRegionIds = {{7, 4}};
  auto const regionRelations = kParser.parseRemoveAnnotationRelationsData(relations);
  EXPECT_TRUE(regionRelations->registeredImages().empty());
  ASSERT_EQ(regionRelations->registeredImageRegions().size(), 1u);
  EXPECT_EQ(testing::nameOf(regionRelations->registeredImageRegions()[0].first), "#7");

  auto const annotations =
      kParser.parseGetAnnotationsData(GetAnnotationsData(Strings{kA}, Strings{}));
  EXPECT_FALSE(annotations->hasTaggerTypes());
  auto const byId =
      kParser.parseGetAnnotationsByCustomIdsData(GetAnnotationsByCustomIdsData({7}, Strings{"T"}));
  EXPECT_EQ(byId->taggerTypes(), Strings{"T"});
}

}  // namespace request_parser_test
}  // namespace qor::tessiv::api
