/*
 * Tests the request-data records of the API. A compile-time check keeps every record except the
 * duplicate-search family non-polymorphic. The runtime tests cover: what a second setter call for
 * the same file URI does; which identifier list each constructor fills; defaults and derived
 * fields; the argument order of search records; and the type tags of the duplicate-search
 * variants. Small factories put a number into an alias, properties, region or byte vector, and
 * matching *Number functions read it back, so keptOfTwo can tell which of two values a map kept.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qor/tessiv/api/data/ApiDataTypes.hpp"

namespace qor::tessiv::api {
namespace {

// Shared fixtures: one URI, two URIs, the custom ids 7 and 8, and region maps with one entry each,
// from a URI or from id 7 to region 3.
const std::string kUri = "file:///p.jpg";
const std::vector<std::string> kUris = {"file:///a.jpg", "file:///b.jpg"};
const std::vector<unsigned long long> kIds = {7, 8};
const FileUriRegionIds kUriRegions = {{"file:///a.jpg", 3}};
const CustomIdRegionIds kIdRegions = {{7, 3}};

// Only the duplicate-search family is polymorphic; every other record is
// plain data the caller may copy and move freely.
template <class... Records>
constexpr bool kNonePolymorphic = (!std::is_polymorphic_v<Records> && ...);
// Compilation fails if any listed record gains a virtual function.
static_assert(
    kNonePolymorphic<
        RegisterImagesData, UpdateImagesData, CompleteImagesData, DeregisterImagesData,
        GetFileUrisByIdsData, GetIdsByFileUrisData, GetImagesInDirectoryData, GetThumbnailsData,
        UpdateFileUrisData, UpdateFileUriData, GetErrorImagesData, GetImagesWithSpecialStatusData,
        AddAnnotationsData, RemoveAnnotationRelationsData, ConfirmAnnotationsData,
        RenameCustomAnnotationData, RemoveAnnotationsData, GetAnnotationsData,
        GetAnnotationsByCustomIdsData, GetAnnotationListData, AddRegionData, RemoveFaceRegionsData,
        RotateRegionsForImagesData, GetRegionsData, GetRegionsIdsData, GetRegionsByIdsData,
        CalculateRegionsData, GetImagesData, GetImagesCountData, GetSimilarImagesData,
        GetSimilarImagesCountData, GetImagesByTextDescriptionData, GetSimilarFacesData,
        GetDistanceLimitData, ConvertDistanceLimitData, GetDescriptorsData, GetRecommendedTagsData,
        ImageClusteringData, GPSClusteringData, TimestampClusteringData,
        FilterDuplicateImagesByFileHashesData, GetAsyncTaskStatusData, GetAsyncTaskResultData,
        CancelAsyncTaskData, BackupDatabaseData, AddUpdateStepData, RemovePluginsData,
        ImageSortingData, UpdateTaggerData, PerformAutoCullingData>);
// The variants below are owned through unique_ptr<FindDuplicateImagesData>, so deleting them
// through the base needs this virtual destructor.
static_assert(std::has_virtual_destructor_v<FindDuplicateImagesData>);

// The two values a setter is called with for one file URI, and which stayed.
ImageAlias alias(int n) { return ImageAlias("file:///alias" + std::to_string(n)); }
int aliasNumber(ImageAlias const& alias) { return alias.fileUri.back() - '0'; }
ImageProperties properties(int n) {
  // The number is cast straight to an ExifOrientation.
  return ImageProperties(static_cast<ExifOrientation>(n), false);
}
int propertiesNumber(ImageProperties const& p) { return static_cast<int>(p.exifOrientation); }
std::shared_ptr<ImageRegion> region(int n) {
  // The number is carried as the width. regionNumber reads it back through a reference
  // dynamic_cast, which throws std::bad_cast for anything that is not a Rectangle.
  return std::make_shared<Rectangle>(0.0f, 0.0f, static_cast<float>(n), 1.0f);
}
int regionNumber(std::shared_ptr<ImageRegion> const& r) {
  return static_cast<int>(dynamic_cast<Rectangle const&>(*r).width);
}

// The number is the byte count.
std::vector<unsigned char> bytes(int n) { return std::vector<unsigned char>(n, 0); }
int bytesNumber(std::vector<unsigned char> const& b) { return static_cast<int>(b.size()); }

// Calls `setter` twice for one file URI, with value(1) and value(2); 1 when
// the first value stayed, 2 when the second replaced it.
template <class Data, class Value, class Map>
int keptOfTwo(Data data, void (Data::*setter)(std::string const&, Value const&), Map Data::*field,
              Value (*value)(int), int (*number)(Value const&)) {
  (data.*setter)(kUri, value(1));
  (data.*setter)(kUri, value(2));
  // data is a copy, so the shared const tags record starts fresh in each case. at() throws
  // std::out_of_range if the setter stored nothing under kUri.
  return number((data.*field).at(kUri));
}

// setter labels the case, kept is keptOfTwo's answer, and expected is 1 when the first value must
// stay and 2 when the second must replace it.
struct SecondCall {
  std::string setter;
  int kept;
  int expected;
};

TEST(RequestData, AliasAddersKeepTheFirstOtherSettersReplace) {
  using Register = RegisterImagesData;
  using Update = UpdateImagesData;
  using Complete = CompleteImagesData;
  using Tags = GetRecommendedTagsData;
  const Tags tags(kUris, {}, RecommendedTagsMode::CALCULATE, {});
  // Only the two alias adders keep the first value. Every properties, region and image-data setter
  // replaces it.
  const std::vector<SecondCall> cases = {
      {"addUnregisteredImageAlias",
       keptOfTwo(Register(kUris), &Register::addUnregisteredImageAlias, &Register::imageAliases,
                 alias, aliasNumber),
       1},
      {"addImageAlias",
       keptOfTwo(Update(kUris), &Update::addImageAlias, &Update::imageAliases, alias, aliasNumber),
       1},
      {"setUnregisteredImageProperties",
       keptOfTwo(Register(kUris), &Register::setUnregisteredImageProperties,
                 &Register::imageProperties, properties, propertiesNumber),
       2},
      {"setUnregisteredImageRegion",
       keptOfTwo(Register(kUris), &Register::setUnregisteredImageRegion, &Register::imageRegions,
                 region, regionNumber),
       2},
      {"UpdateImagesData::setImageProperties",
       keptOfTwo(Update(kUris), &Update::setImageProperties, &Update::imageProperties, properties,
                 propertiesNumber),
       2},
      {"UpdateImagesData::setImageRegion",
       keptOfTwo(Update(kUris), &Update::setImageRegion, &Update::imageRegions, region,
                 regionNumber),
       2},
      {"setRegisteredImageProperties",
       keptOfTwo(Complete(kUris), &Complete::setRegisteredImageProperties,
                 &Complete::imageProperties, properties, propertiesNumber),
       2},
      {"setRegisteredImageRegion",
       keptOfTwo(Complete(kUris), &Complete::setRegisteredImageRegion, &Complete::imageRegions,
                 region, regionNumber),
       2},
      {"GetRecommendedTagsData::setImageProperties",
       keptOfTwo(tags, &Tags::setImageProperties, &Tags::imageProperties, properties,
                 propertiesNumber),
       2},
      {"GetRecommendedTagsData::setImageRegion",
       keptOfTwo(tags, &Tags::setImageRegion, &Tags::imageRegions, region, regionNumber), 2},
      {"GetRecommendedTagsData::setImageData",
       keptOfTwo(tags, &Tags::setImageData, &Tags::imageData, bytes, bytesNumber), 2},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.kept, c.expected) << c.setter;
  }
}

// How many entries each way of naming photos or regions holds.
struct Naming {
  std::size_t fileUris;
  std::size_t customIds;
  std::size_t fileUriRegionIds;
  std::size_t customIdRegionIds;
  // The defaulted comparison checks all four counts, so one EXPECT_EQ compares a whole row.
  bool operator==(Naming const&) const = default;
};

template <class Data>
Naming photosOf(Data const& data) {
  // For records without region-id maps, the region counts are fixed at 0.
  return {data.fileUris.size(), data.customIds.size(), 0, 0};
}
template <class Data>
Naming photosAndRegionsOf(Data const& data) {
  return {data.fileUris.size(), data.customIds.size(), data.fileUriRegionIds.size(),
          data.customIdRegionIds.size()};
}

struct NamingCase {
  std::string constructor;
  Naming naming;
  Naming expected;
};

TEST(RequestData, EachConstructorNamesPhotosOneWay) {
  const std::vector<std::string> annotations = {"sky"};
  const AddAnnotationsData::Annotations pairs = {{"sky", "CustomTagger"}};
  // Each constructor fills exactly one of the four lists, with 1 or 2 entries to match its
  // argument. Deregistering by directories fills none of them.
  const std::vector<NamingCase> cases = {
      {"DeregisterImagesData(fileUris)", photosOf(DeregisterImagesData(kUris)), {2, 0, 0, 0}},
      {"DeregisterImagesData(customIds)", photosOf(DeregisterImagesData(kIds)), {0, 2, 0, 0}},
      {"DeregisterImagesData(directories)",
       photosOf(DeregisterImagesData(DeregisterImagesData::Directories{{"file:///d/", true}})),
       {0, 0, 0, 0}},
      {"GetThumbnailsData(fileUris)", photosOf(GetThumbnailsData(kUris)), {2, 0, 0, 0}},
      {"GetThumbnailsData(customIds)", photosOf(GetThumbnailsData(kIds)), {0, 2, 0, 0}},
      {"ConfirmAnnotationsData(customIds)",
       photosOf(ConfirmAnnotationsData(kIds, annotations, "S")),
       {0, 2, 0, 0}},
      {"AddAnnotationsData(fileUris)",
       photosAndRegionsOf(AddAnnotationsData(kUris, pairs, "S")),
       {2, 0, 0, 0}},
      {"AddAnnotationsData(customIds)",
       photosAndRegionsOf(AddAnnotationsData(kIds, pairs, "S")),
       {0, 2, 0, 0}},
      {"AddAnnotationsData(fileUriRegionIds)",
       photosAndRegionsOf(AddAnnotationsData(kUriRegions, pairs)),
       {0, 0, 1, 0}},
      {"AddAnnotationsData(customIdRegionIds)",
       photosAndRegionsOf(AddAnnotationsData(kIdRegions, pairs)),
       {0, 0, 0, 1}},
      {"RemoveAnnotationRelationsData(fileUris)",
       photosAndRegionsOf(RemoveAnnotationRelationsData(kUris, annotations, {"T"})),
       {2, 0, 0, 0}},
      {"RemoveAnnotationRelationsData(customIdRegionIds)",
       photosAndRegionsOf(RemoveAnnotationRelationsData(kIdRegions, annotations, "T")),
       {0, 0, 0, 1}},
      {"GetRegionsData(fileUri)", photosOf(GetRegionsData(kUri, {}, {}, {})), {1, 0, 0, 0}},
      {"GetRegionsData(customId)", photosOf(GetRegionsData(7ull, {}, {}, {})), {0, 1, 0, 0}},
      {"GetRegionsIdsData(customIds)", photosOf(GetRegionsIdsData(kIds, {}, {}, {})), {0, 2, 0, 0}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.naming, c.expected) << c.constructor;
  }
}

TEST(RequestData, DefaultsAndDerivedFields) {
  const RegisterImagesData registration(kUris);
  EXPECT_TRUE(registration.customIds.empty() && registration.imageAliases.empty() &&
              registration.imageProperties.empty() && registration.imageRegions.empty());
  EXPECT_TRUE(registration.storeOriginal);
  EXPECT_TRUE(registration.analyze);
  EXPECT_FALSE(registration.autocomplete);

  UpdateImagesData update(kUris, {{kUri, 9}});
  EXPECT_TRUE(update.storeOriginal);
  EXPECT_TRUE(update.matchFaceRegions);
  EXPECT_EQ(update.taggerUpdateAnnotationsMode,
            TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS);
  // setPlugins replaces both lists, so passing an empty tagger list clears the earlier "T1" and
  // "T2".
  update.setPlugins({"F1"}, {"T1", "T2"});
  update.setPlugins({"F2"}, {});
  EXPECT_EQ(update.featureTypes, UpdateImagesData::PluginNames{"F2"});
  EXPECT_TRUE(update.taggerTypes.empty());

  const RemoveAnnotationRelationsData relations(kUriRegions, {"sky"}, "T");
  // A single tagger name given as a string becomes a one-element list.
  EXPECT_EQ(relations.taggerTypes, std::vector<std::string>{"T"});
  const AddAnnotationsData regionAnnotations(kUriRegions, {{"sky", "T"}});
  EXPECT_TRUE(regionAnnotations.segmenterType.empty());

  auto const shape = region(1);
  // Built from custom id 7, the record leaves fileUri and imageToAnalyze empty. The use count of 2
  // shows it holds the same region object as shape.
  const AddRegionData byId(7, shape, "S");
  EXPECT_TRUE(byId.fileUri.empty());
  EXPECT_TRUE(byId.imageToAnalyze.empty());
  EXPECT_EQ(shape.use_count(), 2);
  const AddRegionData analysed(kUri, "file:///other.jpg", shape, "S");
  EXPECT_EQ(analysed.imageToAnalyze, "file:///other.jpg");
  // Constructors that take a file URI leave customId at 0.
  EXPECT_EQ(RemoveFaceRegionsData(kUri, {1}).customId, 0u);

  const UpdateFileUriData byCustomId(7ull, "file:///new.jpg");
  EXPECT_TRUE(byCustomId.fileUri.empty());
  EXPECT_EQ(byCustomId.customId, 7u);
  EXPECT_EQ(UpdateFileUriData(kUri, "file:///new.jpg").customId, 0u);

  EXPECT_FALSE(GetErrorImagesData().hasErrorCode);
  // The default record has no error code, while passing any code, even NONE, sets the flag.
  EXPECT_TRUE(GetErrorImagesData(ImageErrors::NONE).hasErrorCode);
}

TEST(RequestData, SearchRecordsAndTheirArgumentOrder) {
  // 10 is the limit, then getThumbnail, getCustomId and randomize, in that order. With no
  // annotation term, annotations is null, and useReSort defaults to true.
  const GetImagesData images(10, true, false, true, kIds);
  EXPECT_EQ(images.annotations, nullptr);
  EXPECT_FALSE(images.invertSortOrder);
  EXPECT_TRUE(images.useReSort);
  EXPECT_TRUE(images.getThumbnail && !images.getCustomId && images.randomize);

  // Arguments: limit 5, getThumbnail true, useBitcodes false and getCustomId true. The single
  // feature type "F" becomes a one-element featureTypes and gets the distance limit 0.25. No image
  // list is filled.
  const GetSimilarImagesData byDescriptor(5, true, false, true, "S", "F", {0.5f}, nullptr, 0.25f,
                                          {});
  EXPECT_EQ(byDescriptor.limit, 5u);
  EXPECT_TRUE(byDescriptor.getThumbnail && !byDescriptor.useBitcodes && byDescriptor.getCustomId);
  EXPECT_EQ(byDescriptor.featureTypes, std::vector<std::string>{"F"});
  EXPECT_EQ(byDescriptor.distanceLimits, (DistanceLimits{{"F", 0.25f}}));
  EXPECT_TRUE(byDescriptor.registeredImageFileUris.empty() &&
              byDescriptor.registeredImageCustomIds.empty() &&
              byDescriptor.unregisteredImageFileUris.empty());

  // The custom ids go to registeredImageCustomIds, and "F" gets the limit 0.5.
  const GetSimilarImagesCountData countByIds(true, "S", kIds, nullptr, "F", 0.5f, {});
  EXPECT_EQ(countByIds.featureTypes, std::vector<std::string>{"F"});
  EXPECT_EQ(countByIds.distanceLimits, (DistanceLimits{{"F", 0.5f}}));
  EXPECT_EQ(countByIds.registeredImageCustomIds, kIds);

  // Given custom ids, the record leaves every file-URI list and the unregistered-region map empty,
  // and does not preprocess unregistered regions.
  const GetSimilarFacesData facesById(3, 0.5f, SimilarFacesConjunction::OR, true, true, "S", "F",
                                      kIds, {{7, {1}}}, nullptr, nullptr, {});
  EXPECT_FALSE(facesById.preprocessUnregisteredRegions);
  EXPECT_TRUE(
      facesById.registeredImageFileUris.empty() && facesById.unregisteredImageFileUris.empty() &&
      facesById.registeredImageRegionsByFileUri.empty() && facesById.unregisteredRegions.empty());
  // A URI list together with regions keyed by URI and a true flag is stored as unregistered
  // images, with preprocessUnregisteredRegions set.
  const GetSimilarFacesData facesUnregistered(3, 0.5f, SimilarFacesConjunction::AND, false, false,
                                              "S", "F", kUris, {{kUri, {{1, region(1)}}}}, true,
                                              nullptr, nullptr, {});
  EXPECT_EQ(facesUnregistered.unregisteredImageFileUris, kUris);
  EXPECT_TRUE(facesUnregistered.preprocessUnregisteredRegions);
  EXPECT_TRUE(facesUnregistered.registeredImageFileUris.empty());

  const GetDistanceLimitData limit("F", DistanceLimitLevel::RESTRICTIVE, true,
                                   DistanceLimitApplication::TEXT_RETRIEVAL);
  EXPECT_TRUE(limit.withBitcodes);
  EXPECT_EQ(limit.distanceLimitApplication, DistanceLimitApplication::TEXT_RETRIEVAL);
  // withBitcodes follows the fourth argument, false, not the earlier true.
  const ConvertDistanceLimitData conversion(0.25f, true, "F", false,
                                            DistanceLimitApplication::IMAGE_CLUSTERING);
  EXPECT_FALSE(conversion.withBitcodes);
  EXPECT_EQ(conversion.distanceLimitApplication, DistanceLimitApplication::IMAGE_CLUSTERING);

  EXPECT_EQ(
      GetRecommendedTagsData(kUris, {}, RecommendedTagsMode::READ, {}).minimumPreviewSquarePixel,
      0u);
  EXPECT_FALSE(ImageClusteringData(kUris, "S", "F", {}, {}, 0.5f, 1, false).getCustomId);
}

TEST(RequestData, DuplicateVariantsNameThemselves) {
  const std::vector<unsigned long long> none;
  std::vector<std::unique_ptr<FindDuplicateImagesData>> variants;
  // The variants are pushed in the order of their type values, so the loop can expect variant i to
  // report type i.
  variants.push_back(
      std::make_unique<FindDuplicateImagesFastWithBitcodesData>("B", 64, kIds, CaptureTimes{}, 2));
  variants.push_back(std::make_unique<FindDuplicateImagesWithDescriptorsData>("B", 10, kIds, none,
                                                                              CaptureTimes{}, 2));
  variants.push_back(std::make_unique<RefineDuplicatesWithSsimData>(DuplicateClusters{}, 0.1f,
                                                                    ThumbnailFileUris{}, 2));
  variants.push_back(std::make_unique<FindDuplicateImagesFastWithSsimData>(
      "B", 64, 0.1f, kIds, ThumbnailFileUris{}, CaptureTimes{}, 2));
  variants.push_back(std::make_unique<FindDuplicateImagesFastWithDescriptorsData>(
      "B", "D", 64, 0.2f, none, kIds, CaptureTimes{}, 2));
  variants.push_back(std::make_unique<FindDuplicateImagesAccurateData>(
      "B", 10, 0.1f, kIds, ThumbnailFileUris{}, CaptureTimes{}, 2));
  for (std::size_t type = 0; type < variants.size(); ++type) {
    auto const& variant = *variants[type];
    EXPECT_EQ(static_cast<std::size_t>(variant.getType()), type);
    auto const searched = variant.searchImages.size();
    auto const compared = variant.sourceImages.size() + variant.destinationImages.size();
    // Refinement (type 2) is given clusters and no image lists. Every other variant fills either
    // searchImages or source and destination images, never both.
    EXPECT_TRUE(type == 2 ? searched + compared == 0 : (searched == 0) != (compared == 0))
        << "variant " << type;
  }
  // The same kIds land in sourceImages for one variant and in destinationImages for another,
  // depending on argument position.
  EXPECT_EQ(variants[1]->sourceImages, kIds);
  EXPECT_EQ(variants[4]->destinationImages, kIds);

  PerformAutoCullingData culling({}, {}, {}, {}, true, false);
  // Neither per-scene limit is set at first. Setting a percentage sets only its own flag.
  EXPECT_FALSE(culling.hasNumImagesPerScene || culling.hasPercentageOfImagesPerScene);
  culling.setPercentageOfImagesPerScene(0.5f);
  EXPECT_TRUE(culling.hasPercentageOfImagesPerScene);
  EXPECT_FALSE(culling.hasNumImagesPerScene);

  UpdateTaggerData tagger("T");
  EXPECT_TRUE(tagger.oldName.empty());
  tagger.setOldName("Old");
  EXPECT_EQ(tagger.oldName, "Old");

  const std::pair<std::string, unsigned long long> pair{kUri, 5};
  // The hash is the string hash of the URI XORed with the region id, so id 5 flips bits 0 and 2 of
  // the URI's hash.
  EXPECT_EQ(FileUriRegionIdPairHash{}(pair), std::hash<std::string>{}(kUri) ^ 5u);
}

}  // namespace
}  // namespace qor::tessiv::api
