/*
 * Defines the constructors of the task request records. The duplicate-finding records derive from
 * FindDuplicateImagesData, which holds the variant tag, the image lists and the thread count; each
 * derived constructor stamps its own FindDuplicateImagesDataType and adds the settings of that
 * method. Each duplicate method except RefineDuplicatesWithSsimData offers a searchImages overload
 * and a source/destination overload, and the two selections live in separate members. The
 * remaining records copy their arguments into same-named members.
 */
#include "qor/tessiv/api/data/TaskRequestData.hpp"

namespace qor::tessiv::api {

namespace {
using Type = FindDuplicateImagesDataType;
using CustomIds = FindDuplicateImagesData::CustomIds;
}  // namespace

// Search form: only searchImages is set, so sourceImages and destinationImages stay
// default-constructed.
FindDuplicateImagesData::FindDuplicateImagesData(Type type, CustomIds const& searchImages,
                                                 unsigned int numThreads)
    : type(type), searchImages(searchImages), numThreads(numThreads) {}

// Source/destination form: searchImages stays default-constructed, and the two lists are kept
// apart rather than merged.
FindDuplicateImagesData::FindDuplicateImagesData(Type type, CustomIds const& sourceImages,
                                                 CustomIds const& destinationImages,
                                                 unsigned int numThreads)
    : type(type),
      sourceImages(sourceImages),
      destinationImages(destinationImages),
      numThreads(numThreads) {}

// Defaulted here in the source file, so the destructor's definition lives in this translation
// unit.
FindDuplicateImagesData::~FindDuplicateImagesData() = default;

// Stamps FAST_WITH_BITCODES; numberOfBitsToUse and timestamps are stored as given, with no check
// against the feature type.
FindDuplicateImagesFastWithBitcodesData::FindDuplicateImagesFastWithBitcodesData(
    std::string const& bitcodeFeatureType, unsigned int numberOfBitsToUse,
    CustomIds const& searchImages, CaptureTimes const& timestamps, unsigned int numThreads)
    : FindDuplicateImagesData(Type::FAST_WITH_BITCODES, searchImages, numThreads),
      bitcodeFeatureType(bitcodeFeatureType),
      numberOfBitsToUse(numberOfBitsToUse),
      timestamps(timestamps) {}

// Delegates to the search form with an empty CustomIds so the type tag and settings are set in one
// place, then assigns the two lists in the body; searchImages ends up empty and the lists are
// copy-assigned over their default-constructed values.
FindDuplicateImagesFastWithBitcodesData::FindDuplicateImagesFastWithBitcodesData(
    std::string const& bitcodeFeatureType, unsigned int numberOfBitsToUse,
    CustomIds const& sourceImages, CustomIds const& destinationImages,
    CaptureTimes const& timestamps, unsigned int numThreads)
    : FindDuplicateImagesFastWithBitcodesData(bitcodeFeatureType, numberOfBitsToUse, CustomIds(),
                                              timestamps, numThreads) {
  this->sourceImages = sourceImages;
  this->destinationImages = destinationImages;
}

// Stamps WITH_DESCRIPTORS; bitcodeDistanceLimit is an unsigned count here, unlike the float
// ssimDistanceLimit of the SSIM variants.
FindDuplicateImagesWithDescriptorsData::FindDuplicateImagesWithDescriptorsData(
    std::string const& bitcodeFeatureType, unsigned int bitcodeDistanceLimit,
    CustomIds const& searchImages, CaptureTimes const& timestamps, unsigned int numThreads)
    : FindDuplicateImagesData(Type::WITH_DESCRIPTORS, searchImages, numThreads),
      bitcodeFeatureType(bitcodeFeatureType),
      bitcodeDistanceLimit(bitcodeDistanceLimit),
      timestamps(timestamps) {}

// Same two-step construction as the bitcode variant: delegate with empty searchImages, then assign
// sourceImages and destinationImages.
FindDuplicateImagesWithDescriptorsData::FindDuplicateImagesWithDescriptorsData(
    std::string const& bitcodeFeatureType, unsigned int bitcodeDistanceLimit,
    CustomIds const& sourceImages, CustomIds const& destinationImages,
    CaptureTimes const& timestamps, unsigned int numThreads)
    : FindDuplicateImagesWithDescriptorsData(bitcodeFeatureType, bitcodeDistanceLimit, CustomIds(),
                                             timestamps, numThreads) {
  this->sourceImages = sourceImages;
  this->destinationImages = destinationImages;
}

// Stamps REFINE_WITH_SSIM and passes an empty CustomIds as searchImages, since the images to work
// on come from clusters; this record has no source/destination overload.
RefineDuplicatesWithSsimData::RefineDuplicatesWithSsimData(
    DuplicateClusters const& clusters, float ssimDistanceLimit,
    ThumbnailFileUris const& thumbnailsForSsim, unsigned int numThreads)
    : FindDuplicateImagesData(Type::REFINE_WITH_SSIM, CustomIds(), numThreads),
      clusters(clusters),
      ssimDistanceLimit(ssimDistanceLimit),
      thumbnailsForSsim(thumbnailsForSsim) {}

// Stamps FAST_WITH_SSIM and combines the bitcode settings with ssimDistanceLimit and
// thumbnailsForSsim.
FindDuplicateImagesFastWithSsimData::FindDuplicateImagesFastWithSsimData(
    std::string const& bitcodeFeatureType, unsigned int numberOfBitsToUse, float ssimDistanceLimit,
    CustomIds const& searchImages, ThumbnailFileUris const& thumbnailsForSsim,
    CaptureTimes const& timestamps, unsigned int numThreads)
    : FindDuplicateImagesData(Type::FAST_WITH_SSIM, searchImages, numThreads),
      bitcodeFeatureType(bitcodeFeatureType),
      numberOfBitsToUse(numberOfBitsToUse),
      ssimDistanceLimit(ssimDistanceLimit),
      thumbnailsForSsim(thumbnailsForSsim),
      timestamps(timestamps) {}

// Delegates with empty searchImages and then assigns the two lists, as the other two-step
// overloads do.
FindDuplicateImagesFastWithSsimData::FindDuplicateImagesFastWithSsimData(
    std::string const& bitcodeFeatureType, unsigned int numberOfBitsToUse, float ssimDistanceLimit,
    CustomIds const& sourceImages, CustomIds const& destinationImages,
    ThumbnailFileUris const& thumbnailsForSsim, CaptureTimes const& timestamps,
    unsigned int numThreads)
    : FindDuplicateImagesFastWithSsimData(bitcodeFeatureType, numberOfBitsToUse, ssimDistanceLimit,
                                          CustomIds(), thumbnailsForSsim, timestamps, numThreads) {
  this->sourceImages = sourceImages;
  this->destinationImages = destinationImages;
}

// Stamps FAST_WITH_DESCRIPTORS and stores both a bitcode and a descriptor feature type.
FindDuplicateImagesFastWithDescriptorsData::FindDuplicateImagesFastWithDescriptorsData(
    std::string const& bitcodeFeatureType, std::string const& descriptorFeatureType,
    unsigned int numberOfBitsToUse, float descriptorDistanceLimit, CustomIds const& searchImages,
    CaptureTimes const& timestamps, unsigned int numThreads)
    : FindDuplicateImagesData(Type::FAST_WITH_DESCRIPTORS, searchImages, numThreads),
      bitcodeFeatureType(bitcodeFeatureType),
      descriptorFeatureType(descriptorFeatureType),
      numberOfBitsToUse(numberOfBitsToUse),
      descriptorDistanceLimit(descriptorDistanceLimit),
      timestamps(timestamps) {}

// Unlike its siblings, this two-list overload calls the base's source/destination constructor
// directly instead of delegating, leaving searchImages to the base's default rather than passing
// an empty CustomIds.
FindDuplicateImagesFastWithDescriptorsData::FindDuplicateImagesFastWithDescriptorsData(
    std::string const& bitcodeFeatureType, std::string const& descriptorFeatureType,
    unsigned int numberOfBitsToUse, float descriptorDistanceLimit, CustomIds const& sourceImages,
    CustomIds const& destinationImages, CaptureTimes const& timestamps, unsigned int numThreads)
    : FindDuplicateImagesData(Type::FAST_WITH_DESCRIPTORS, sourceImages, destinationImages,
                              numThreads),
      bitcodeFeatureType(bitcodeFeatureType),
      descriptorFeatureType(descriptorFeatureType),
      numberOfBitsToUse(numberOfBitsToUse),
      descriptorDistanceLimit(descriptorDistanceLimit),
      timestamps(timestamps) {}

// Stamps ACCURATE and carries both limits, the unsigned bitcodeDistanceLimit and the float
// ssimDistanceLimit, plus thumbnailsForSsim.
FindDuplicateImagesAccurateData::FindDuplicateImagesAccurateData(
    std::string const& bitcodeFeatureType, unsigned int bitcodeDistanceLimit,
    float ssimDistanceLimit, CustomIds const& searchImages,
    ThumbnailFileUris const& thumbnailsForSsim, CaptureTimes const& timestamps,
    unsigned int numThreads)
    : FindDuplicateImagesData(Type::ACCURATE, searchImages, numThreads),
      bitcodeFeatureType(bitcodeFeatureType),
      bitcodeDistanceLimit(bitcodeDistanceLimit),
      ssimDistanceLimit(ssimDistanceLimit),
      thumbnailsForSsim(thumbnailsForSsim),
      timestamps(timestamps) {}

// Delegates with empty searchImages and assigns the two lists afterwards, so each list is first
// default-constructed and then copied over.
FindDuplicateImagesAccurateData::FindDuplicateImagesAccurateData(
    std::string const& bitcodeFeatureType, unsigned int bitcodeDistanceLimit,
    float ssimDistanceLimit, CustomIds const& sourceImages, CustomIds const& destinationImages,
    ThumbnailFileUris const& thumbnailsForSsim, CaptureTimes const& timestamps,
    unsigned int numThreads)
    : FindDuplicateImagesAccurateData(bitcodeFeatureType, bitcodeDistanceLimit, ssimDistanceLimit,
                                      CustomIds(), thumbnailsForSsim, timestamps, numThreads) {
  this->sourceImages = sourceImages;
  this->destinationImages = destinationImages;
}

// Copies the clusters and the file URI for each custom id as given.
FilterDuplicateImagesByFileHashesData::FilterDuplicateImagesByFileHashesData(
    DuplicateClusters const& clusters, FileUrisByCustomId const& fileUris)
    : clusters(clusters), fileUris(fileUris) {}

// taskId is taken by const reference and copied; the status, result and cancel records below do
// the same.
GetAsyncTaskStatusData::GetAsyncTaskStatusData(unsigned long long const& taskId) : taskId(taskId) {}

GetAsyncTaskResultData::GetAsyncTaskResultData(unsigned long long const& taskId) : taskId(taskId) {}

CancelAsyncTaskData::CancelAsyncTaskData(unsigned long long const& taskId) : taskId(taskId) {}

// destinationPath is stored as given; nothing here checks that it exists.
BackupDatabaseData::BackupDatabaseData(std::string const& destinationPath)
    : destinationPath(destinationPath) {}

AddUpdateStepData::AddUpdateStepData(std::string const& updateStepIdentifier)
    : updateStepIdentifier(updateStepIdentifier) {}

// Four independent type lists; an empty list simply stores nothing for that plugin kind.
RemovePluginsData::RemovePluginsData(std::vector<std::string> const& segmenterTypes,
                                     std::vector<std::string> const& featureTypes,
                                     std::vector<std::string> const& bitcodeMapperTypes,
                                     std::vector<std::string> const& taggerTypes)
    : segmenterTypes(segmenterTypes),
      featureTypes(featureTypes),
      bitcodeMapperTypes(bitcodeMapperTypes),
      taggerTypes(taggerTypes) {}

// Stores the custom ids, regions and annotations side by side without checking that their sizes
// agree.
ImageSortingData::ImageSortingData(std::vector<unsigned long long> const& registeredImageCustomIds,
                                   Regions const& regions,
                                   std::vector<std::string> const& annotations)
    : registeredImageCustomIds(registeredImageCustomIds),
      regions(regions),
      annotations(annotations) {}

UpdateTaggerData::UpdateTaggerData(std::string const& taggerType) : taggerType(taggerType) {}

// Takes collections with and without regions and annotations with and without regions, plus two
// flags, all copied as given.
PerformAutoCullingData::PerformAutoCullingData(
    InputCollections const& inputCollections,
    InputCollectionsWithRegions const& inputCollectionsWithRegions, Annotations const& annotations,
    AnnotationsWithRegions const& annotationsWithRegions, bool getCustomIds,
    bool cullRemainingScenesWithoutFaces)
    : inputCollections(inputCollections),
      inputCollectionsWithRegions(inputCollectionsWithRegions),
      annotations(annotations),
      annotationsWithRegions(annotationsWithRegions),
      getCustomIds(getCustomIds),
      cullRemainingScenesWithoutFaces(cullRemainingScenesWithoutFaces) {}

}  // namespace qor::tessiv::api
