/*
 * Defines the constructors of the search request records, which only copy or move arguments into
 * members and do no validation. Similar-image requests share GetSimilarImagesDataBase, whose three
 * constructors name the query by file URI (with encoded data for unregistered images), by custom
 * id, or by a raw feature vector; GetSimilarImagesData and GetSimilarImagesCountData forward to it
 * and add their own fields. Overloads taking one feature type and distance limit widen them into
 * the one-element featureTypes and distanceLimits the base stores. Every GetSimilarFacesData
 * overload funnels into one constructor that takes an Examples bundle.
 */
#include "qor/tessiv/api/data/SearchRequestData.hpp"

#include <utility>

namespace qor::tessiv::api {

namespace {
using CustomIds = std::vector<unsigned long long>;
using Strings = std::vector<std::string>;
}  // namespace

// Copies both lists; the one-argument overload below leaves annotations default-constructed
// instead.
GetImagesDataBase::GetImagesDataBase(Keywords const& annotations, CustomIds const& searchImages)
    : annotations(annotations), searchImages(searchImages) {}

GetImagesDataBase::GetImagesDataBase(CustomIds const& searchImages) : searchImages(searchImages) {}

// quantity and the three flags are stored as given; quantity is unsigned, so a negative int handed
// in by a caller wraps to a large count rather than failing here.
GetImagesData::GetImagesData(unsigned int quantity, bool getThumbnail, bool getCustomId,
                             bool randomize, Keywords const& annotations,
                             CustomIds const& searchImages)
    : GetImagesDataBase(annotations, searchImages),
      quantity(quantity),
      getThumbnail(getThumbnail),
      getCustomId(getCustomId),
      randomize(randomize) {}

// Delegates with nullptr in place of the annotations, so Keywords must be constructible from a
// null pointer and annotations holds whatever that construction yields.
GetImagesData::GetImagesData(unsigned int quantity, bool getThumbnail, bool getCustomId,
                             bool randomize, CustomIds const& searchImages)
    : GetImagesData(quantity, getThumbnail, getCustomId, randomize, nullptr, searchImages) {}

// Carries only the filters of GetImagesDataBase, with no quantity, thumbnail or randomize
// settings.
GetImagesCountData::GetImagesCountData(Keywords const& annotations, CustomIds const& searchImages)
    : GetImagesDataBase(annotations, searchImages) {}

// File URI form: registered images are named by URI, unregistered ones by URI plus their encoded
// data in unregisteredImageData; registeredImageCustomIds and featureData stay
// default-constructed.
GetSimilarImagesDataBase::GetSimilarImagesDataBase(
    bool useBitcodes, std::string const& segmenterType, Strings const& registeredImageFileUris,
    Strings const& unregisteredImageFileUris, EncodedImagesByFileUri const& unregisteredImageData,
    Keywords const& annotations, Strings const& featureTypes, DistanceLimits const& distanceLimits,
    CustomIds const& searchImages)
    : useBitcodes(useBitcodes),
      segmenterType(segmenterType),
      registeredImageFileUris(registeredImageFileUris),
      unregisteredImageFileUris(unregisteredImageFileUris),
      unregisteredImageData(unregisteredImageData),
      annotations(annotations),
      featureTypes(featureTypes),
      distanceLimits(distanceLimits),
      searchImages(searchImages) {}

// Custom id form: only registeredImageCustomIds names the query images, so both URI lists,
// unregisteredImageData and featureData stay default-constructed.
GetSimilarImagesDataBase::GetSimilarImagesDataBase(
    bool useBitcodes, std::string const& segmenterType, CustomIds const& registeredImageCustomIds,
    Keywords const& annotations, Strings const& featureTypes, DistanceLimits const& distanceLimits,
    CustomIds const& searchImages)
    : useBitcodes(useBitcodes),
      segmenterType(segmenterType),
      registeredImageCustomIds(registeredImageCustomIds),
      annotations(annotations),
      featureTypes(featureTypes),
      distanceLimits(distanceLimits),
      searchImages(searchImages) {}

// Raw feature form: the query is featureData itself, with no images named. The single featureType
// and distanceLimit are widened from the parameters, not from other members, so member declaration
// order does not matter: featureType "f" with 0.3 gives featureTypes {"f"} and distanceLimits
// {{"f", 0.3}}.
GetSimilarImagesDataBase::GetSimilarImagesDataBase(bool useBitcodes,
                                                   std::string const& segmenterType,
                                                   std::string const& featureType,
                                                   std::vector<float> const& featureData,
                                                   Keywords const& annotations, float distanceLimit,
                                                   CustomIds const& searchImages)
    : useBitcodes(useBitcodes),
      segmenterType(segmenterType),
      featureData(featureData),
      annotations(annotations),
      featureTypes{featureType},
      distanceLimits{{featureType, distanceLimit}},
      searchImages(searchImages) {}

// Forwards the URI form to the base and adds limit, getThumbnail and getCustomId; useBitcodes sits
// between getThumbnail and getCustomId in the parameter list yet goes to the base, so swapping
// adjacent bool arguments compiles silently.
GetSimilarImagesData::GetSimilarImagesData(unsigned int limit, bool getThumbnail, bool useBitcodes,
                                           bool getCustomId, std::string const& segmenterType,
                                           Strings const& registeredImageFileUris,
                                           Strings const& unregisteredImageFileUris,
                                           EncodedImagesByFileUri const& unregisteredImageData,
                                           Keywords const& annotations, Strings const& featureTypes,
                                           DistanceLimits const& distanceLimits,
                                           CustomIds const& searchImages)
    : GetSimilarImagesDataBase(useBitcodes, segmenterType, registeredImageFileUris,
                               unregisteredImageFileUris, unregisteredImageData, annotations,
                               featureTypes, distanceLimits, searchImages),
      limit(limit),
      getThumbnail(getThumbnail),
      getCustomId(getCustomId) {}

// Custom id counterpart of the overload above, with the same bool order: getThumbnail,
// useBitcodes, getCustomId.
GetSimilarImagesData::GetSimilarImagesData(unsigned int limit, bool getThumbnail, bool useBitcodes,
                                           bool getCustomId, std::string const& segmenterType,
                                           CustomIds const& registeredImageCustomIds,
                                           Keywords const& annotations, Strings const& featureTypes,
                                           DistanceLimits const& distanceLimits,
                                           CustomIds const& searchImages)
    : GetSimilarImagesDataBase(useBitcodes, segmenterType, registeredImageCustomIds, annotations,
                               featureTypes, distanceLimits, searchImages),
      limit(limit),
      getThumbnail(getThumbnail),
      getCustomId(getCustomId) {}

// Raw feature counterpart; the base turns featureType and distanceLimit into one-element
// featureTypes and distanceLimits.
GetSimilarImagesData::GetSimilarImagesData(unsigned int limit, bool getThumbnail, bool useBitcodes,
                                           bool getCustomId, std::string const& segmenterType,
                                           std::string const& featureType,
                                           std::vector<float> const& featureData,
                                           Keywords const& annotations, float distanceLimit,
                                           CustomIds const& searchImages)
    : GetSimilarImagesDataBase(useBitcodes, segmenterType, featureType, featureData, annotations,
                               distanceLimit, searchImages),
      limit(limit),
      getThumbnail(getThumbnail),
      getCustomId(getCustomId) {}

// Count requests carry no limit or thumbnail flags; this raw feature overload forwards its
// arguments unchanged.
GetSimilarImagesCountData::GetSimilarImagesCountData(
    bool useBitcodes, std::string const& segmenterType, std::string const& featureType,
    std::vector<float> const& featureData, Keywords const& annotations, float distanceLimit,
    CustomIds const& searchImages)
    : GetSimilarImagesDataBase(useBitcodes, segmenterType, featureType, featureData, annotations,
                               distanceLimit, searchImages) {}

// Takes one feature type and limit instead of lists and builds them with braces: featureType "f"
// with 0.3 becomes the temporaries {"f"} and {{"f", 0.3}}, which bind to the base's const
// references and are copied into its members before this constructor returns.
GetSimilarImagesCountData::GetSimilarImagesCountData(
    bool useBitcodes, std::string const& segmenterType, Strings const& registeredImageFileUris,
    Strings const& unregisteredImageFileUris, EncodedImagesByFileUri const& unregisteredImageData,
    Keywords const& annotations, std::string const& featureType, float distanceLimit,
    CustomIds const& searchImages)
    : GetSimilarImagesDataBase(useBitcodes, segmenterType, registeredImageFileUris,
                               unregisteredImageFileUris, unregisteredImageData, annotations,
                               {featureType}, {{featureType, distanceLimit}}, searchImages) {}

// Custom id form with the same one-element widening of featureType and distanceLimit as the
// overload above.
GetSimilarImagesCountData::GetSimilarImagesCountData(
    bool useBitcodes, std::string const& segmenterType, CustomIds const& registeredImageCustomIds,
    Keywords const& annotations, std::string const& featureType, float distanceLimit,
    CustomIds const& searchImages)
    : GetSimilarImagesDataBase(useBitcodes, segmenterType, registeredImageCustomIds, annotations,
                               {featureType}, {{featureType, distanceLimit}}, searchImages) {}

// Keeps a single featureType and distanceLimit instead of the lists the similar-image records use;
// the query is the text, and no image lists are taken.
GetImagesByTextDescriptionData::GetImagesByTextDescriptionData(
    std::string const& text, std::string const& featureType, unsigned int limit, bool useBitcodes,
    bool getCustomId, Keywords const& annotations, float distanceLimit,
    CustomIds const& searchImages)
    : text(text),
      featureType(featureType),
      limit(limit),
      useBitcodes(useBitcodes),
      getCustomId(getCustomId),
      annotations(annotations),
      distanceLimit(distanceLimit),
      searchImages(searchImages) {}

// Every other GetSimilarFacesData overload ends here. The containers inside examples are moved
// into the members, leaving the caller's Examples moved-from, while preprocessUnregisteredRegions
// is read without std::move; all other arguments are copied.
GetSimilarFacesData::GetSimilarFacesData(unsigned int limit, float distanceLimit,
                                         SimilarFacesConjunction conjunction, bool getThumbnail,
                                         bool getCustomId, std::string const& segmenterType,
                                         std::string const& featureType, Examples&& examples,
                                         Keywords const& regionAnnotations,
                                         Keywords const& annotations,
                                         CustomIds const& restrictionCustomIds)
    : limit(limit),
      distanceLimit(distanceLimit),
      conjunction(conjunction),
      getThumbnail(getThumbnail),
      getCustomId(getCustomId),
      segmenterType(segmenterType),
      featureType(featureType),
      registeredImageFileUris(std::move(examples.registeredImageFileUris)),
      registeredImageCustomIds(std::move(examples.registeredImageCustomIds)),
      unregisteredImageFileUris(std::move(examples.unregisteredImageFileUris)),
      registeredImageRegionsByFileUri(std::move(examples.registeredImageRegionsByFileUri)),
      registeredImageRegionsByCustomId(std::move(examples.registeredImageRegionsByCustomId)),
      unregisteredRegions(std::move(examples.unregisteredRegions)),
      preprocessUnregisteredRegions(examples.preprocessUnregisteredRegions),
      regionAnnotations(regionAnnotations),
      annotations(annotations),
      restrictionCustomIds(restrictionCustomIds) {}

// Builds an Examples from registered file URIs with their region ids and from unregisteredRegions.
// The designated initializers must follow the order in which Examples declares its members, and
// members not named, such as registeredImageCustomIds, take their defaults. Each container is
// copied into the temporary once and then moved on by the constructor above.
GetSimilarFacesData::GetSimilarFacesData(
    unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction, bool getThumbnail,
    bool getCustomId, std::string const& segmenterType, std::string const& featureType,
    Strings const& registeredImageFileUris,
    RegionIdsByFileUri const& registeredImageRegionsByFileUri,
    RegionsByFileUri const& unregisteredRegions, bool preprocessUnregisteredRegions,
    Keywords const& regionAnnotations, Keywords const& annotations,
    CustomIds const& restrictionCustomIds)
    : GetSimilarFacesData(limit, distanceLimit, conjunction, getThumbnail, getCustomId,
                          segmenterType, featureType,
                          {.registeredImageFileUris = registeredImageFileUris,
                           .registeredImageRegionsByFileUri = registeredImageRegionsByFileUri,
                           .unregisteredRegions = unregisteredRegions,
                           .preprocessUnregisteredRegions = preprocessUnregisteredRegions},
                          regionAnnotations, annotations, restrictionCustomIds) {}

// Custom id form: only registeredImageCustomIds and registeredImageRegionsByCustomId are given, so
// preprocessUnregisteredRegions keeps whatever Examples declares for it.
GetSimilarFacesData::GetSimilarFacesData(
    unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction, bool getThumbnail,
    bool getCustomId, std::string const& segmenterType, std::string const& featureType,
    CustomIds const& registeredImageCustomIds,
    RegionIdsByCustomId const& registeredImageRegionsByCustomId, Keywords const& regionAnnotations,
    Keywords const& annotations, CustomIds const& restrictionCustomIds)
    : GetSimilarFacesData(limit, distanceLimit, conjunction, getThumbnail, getCustomId,
                          segmenterType, featureType,
                          {.registeredImageCustomIds = registeredImageCustomIds,
                           .registeredImageRegionsByCustomId = registeredImageRegionsByCustomId},
                          regionAnnotations, annotations, restrictionCustomIds) {}

// Unregistered-only form: the query images come from unregisteredImageFileUris and their regions
// from unregisteredRegions, with no registered images.
GetSimilarFacesData::GetSimilarFacesData(
    unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction, bool getThumbnail,
    bool getCustomId, std::string const& segmenterType, std::string const& featureType,
    Strings const& unregisteredImageFileUris, RegionsByFileUri const& unregisteredRegions,
    bool preprocessUnregisteredRegions, Keywords const& regionAnnotations,
    Keywords const& annotations, CustomIds const& restrictionCustomIds)
    : GetSimilarFacesData(limit, distanceLimit, conjunction, getThumbnail, getCustomId,
                          segmenterType, featureType,
                          {.unregisteredImageFileUris = unregisteredImageFileUris,
                           .unregisteredRegions = unregisteredRegions,
                           .preprocessUnregisteredRegions = preprocessUnregisteredRegions},
                          regionAnnotations, annotations, restrictionCustomIds) {}

// Mixes registered images named by file URI with unregistered ones; the designated order here,
// registered URIs before unregistered URIs before the region maps, must be kept when fields are
// added.
GetSimilarFacesData::GetSimilarFacesData(
    unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction, bool getThumbnail,
    bool getCustomId, std::string const& segmenterType, std::string const& featureType,
    Strings const& registeredImageFileUris, Strings const& unregisteredImageFileUris,
    RegionIdsByFileUri const& registeredImageRegionsByFileUri,
    RegionsByFileUri const& unregisteredRegions, bool preprocessUnregisteredRegions,
    Keywords const& regionAnnotations, Keywords const& annotations,
    CustomIds const& restrictionCustomIds)
    : GetSimilarFacesData(limit, distanceLimit, conjunction, getThumbnail, getCustomId,
                          segmenterType, featureType,
                          {.registeredImageFileUris = registeredImageFileUris,
                           .unregisteredImageFileUris = unregisteredImageFileUris,
                           .registeredImageRegionsByFileUri = registeredImageRegionsByFileUri,
                           .unregisteredRegions = unregisteredRegions,
                           .preprocessUnregisteredRegions = preprocessUnregisteredRegions},
                          regionAnnotations, annotations, restrictionCustomIds) {}

// Mixes registered images named by custom id with unregistered ones, mirroring the overload above
// with id-keyed regions.
GetSimilarFacesData::GetSimilarFacesData(
    unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction, bool getThumbnail,
    bool getCustomId, std::string const& segmenterType, std::string const& featureType,
    CustomIds const& registeredImageCustomIds, Strings const& unregisteredImageFileUris,
    RegionIdsByCustomId const& registeredImageRegionsByCustomId,
    RegionsByFileUri const& unregisteredRegions, bool preprocessUnregisteredRegions,
    Keywords const& regionAnnotations, Keywords const& annotations,
    CustomIds const& restrictionCustomIds)
    : GetSimilarFacesData(limit, distanceLimit, conjunction, getThumbnail, getCustomId,
                          segmenterType, featureType,
                          {.registeredImageCustomIds = registeredImageCustomIds,
                           .unregisteredImageFileUris = unregisteredImageFileUris,
                           .registeredImageRegionsByCustomId = registeredImageRegionsByCustomId,
                           .unregisteredRegions = unregisteredRegions,
                           .preprocessUnregisteredRegions = preprocessUnregisteredRegions},
                          regionAnnotations, annotations, restrictionCustomIds) {}

// Members are initialized in declaration order, not in the order of this list, which here puts
// withBitcodes last although it is the third parameter; since every initializer reads only a
// parameter, either order gives the same result.
GetDistanceLimitData::GetDistanceLimitData(std::string const& featureType,
                                           DistanceLimitLevel distanceLimitLevel, bool withBitcodes,
                                           DistanceLimitApplication distanceLimitApplication)
    : featureType(featureType),
      distanceLimitLevel(distanceLimitLevel),
      distanceLimitApplication(distanceLimitApplication),
      withBitcodes(withBitcodes) {}

// Stores the request only and converts nothing here; as with GetDistanceLimitData, withBitcodes is
// listed last among the initializers but comes fourth among the parameters.
ConvertDistanceLimitData::ConvertDistanceLimitData(
    float value, bool toNormalized, std::string const& featureType, bool withBitcodes,
    DistanceLimitApplication distanceLimitApplication)
    : value(value),
      toNormalized(toNormalized),
      featureType(featureType),
      distanceLimitApplication(distanceLimitApplication),
      withBitcodes(withBitcodes) {}

// Takes the registered and unregistered file URI lists together, with mode and taggerTypes copied
// as given.
GetRecommendedTagsData::GetRecommendedTagsData(Strings const& registeredImageFileUris,
                                               Strings const& unregisteredImageFileUris,
                                               RecommendedTagsMode mode, Strings const& taggerTypes)
    : registeredImageFileUris(registeredImageFileUris),
      unregisteredImageFileUris(unregisteredImageFileUris),
      mode(mode),
      taggerTypes(taggerTypes) {}

// File URI form: images and timestamps are given by URI, with user-defined cluster assignments
// keyed by URI; customIds, userDefinedClusterAssignmentsCustomId and getCustomId are not set here.
ImageClusteringData::ImageClusteringData(
    Strings const& fileUris, std::string const& segmenterType, std::string const& featureType,
    Timestamps const& timestamps, AssignmentsByFileUri const& userDefinedClusterAssignmentsFileUri,
    float userDefinedThreshold, unsigned int numIterations, bool removeDuplicates)
    : fileUris(fileUris),
      segmenterType(segmenterType),
      featureType(featureType),
      timestamps(timestamps),
      userDefinedClusterAssignmentsFileUri(userDefinedClusterAssignmentsFileUri),
      userDefinedThreshold(userDefinedThreshold),
      numIterations(numIterations),
      removeDuplicates(removeDuplicates) {}

// Custom id form: sets getCustomId and id-keyed assignments but takes no timestamps, leaving
// fileUris and the URI-keyed members default-constructed.
ImageClusteringData::ImageClusteringData(
    CustomIds const& customIds, std::string const& segmenterType, std::string const& featureType,
    bool getCustomId, AssignmentsByCustomId const& userDefinedClusterAssignmentsCustomId,
    float userDefinedThreshold, unsigned int numIterations, bool removeDuplicates)
    : customIds(customIds),
      segmenterType(segmenterType),
      featureType(featureType),
      getCustomId(getCustomId),
      userDefinedClusterAssignmentsCustomId(userDefinedClusterAssignmentsCustomId),
      userDefinedThreshold(userDefinedThreshold),
      numIterations(numIterations),
      removeDuplicates(removeDuplicates) {}

// Names no images at all; only the clustering settings are stored, and every image list and
// assignment map keeps its default.
ImageClusteringData::ImageClusteringData(std::string const& segmenterType,
                                         std::string const& featureType, bool getCustomId,
                                         float userDefinedThreshold, unsigned int numIterations,
                                         bool removeDuplicates)
    : segmenterType(segmenterType),
      featureType(featureType),
      getCustomId(getCustomId),
      userDefinedThreshold(userDefinedThreshold),
      numIterations(numIterations),
      removeDuplicates(removeDuplicates) {}

// distanceThreshold and numIterations are stored unchecked, so a zero passes straight through to
// whatever consumes the request.
GPSClusteringData::GPSClusteringData(Coordinates const& gpsCoordinates, float distanceThreshold,
                                     unsigned int numIterations)
    : gpsCoordinates(gpsCoordinates),
      distanceThreshold(distanceThreshold),
      numIterations(numIterations) {}

TimestampClusteringData::TimestampClusteringData(Timestamps const& timestamps, float threshold,
                                                 TimestampClusteringMethod method)
    : timestamps(timestamps), threshold(threshold), method(method) {}

}  // namespace qor::tessiv::api
