/*
 * Constructors of the annotation and region request records; each copies its arguments into the
 * members of the same name and does nothing else. The overloads of one record differ only in how
 * photos are addressed: by file URIs, by custom ids, or by pairs with region ids. Each overload
 * sets just the member for its own form and leaves the others out of its initializer list, so the
 * form in use shows in which member is filled. The single-item forms of RegionQueryData delegate
 * to the list forms, so their data takes the same shape as the list forms.
 */
#include "qor/tessiv/api/data/AnnotationRegionRequestData.hpp"

namespace qor::tessiv::api {

// Addresses photos by file URI. customIds and the two region-pair members are not set here, and
// segmenterType is copied alongside the annotations.
AddAnnotationsData::AddAnnotationsData(std::vector<std::string> const& fileUris,
                                       Annotations const& annotations,
                                       std::string const& segmenterType)
    : fileUris(fileUris), annotations(annotations), segmenterType(segmenterType) {}

AddAnnotationsData::AddAnnotationsData(std::vector<unsigned long long> const& customIds,
                                       Annotations const& annotations,
                                       std::string const& segmenterType)
    : customIds(customIds), annotations(annotations), segmenterType(segmenterType) {}

// The region-pair forms take no segmenter type, so segmenterType is not named here and keeps
// whatever initial value its declaration gives it.
AddAnnotationsData::AddAnnotationsData(FileUriRegionIds const& fileUriRegionIds,
                                       Annotations const& annotations)
    : fileUriRegionIds(fileUriRegionIds), annotations(annotations) {}

AddAnnotationsData::AddAnnotationsData(CustomIdRegionIds const& customIdRegionIds,
                                       Annotations const& annotations)
    : customIdRegionIds(customIdRegionIds), annotations(annotations) {}

// The file URI and custom id forms of removal take a list of tagger types, while the two
// region-pair forms below take a single one.
RemoveAnnotationRelationsData::RemoveAnnotationRelationsData(
    std::vector<std::string> const& fileUris, std::vector<std::string> const& annotations,
    std::vector<std::string> const& taggerTypes)
    : fileUris(fileUris), annotations(annotations), taggerTypes(taggerTypes) {}

RemoveAnnotationRelationsData::RemoveAnnotationRelationsData(
    std::vector<unsigned long long> const& customIds, std::vector<std::string> const& annotations,
    std::vector<std::string> const& taggerTypes)
    : customIds(customIds), annotations(annotations), taggerTypes(taggerTypes) {}

// The single taggerType is wrapped into a one-element taggerTypes list, so every form of this
// record exposes its taggers through the same member; tagger "t" becomes {"t"}.
RemoveAnnotationRelationsData::RemoveAnnotationRelationsData(
    FileUriRegionIds const& fileUriRegionIds, std::vector<std::string> const& annotations,
    std::string const& taggerType)
    : fileUriRegionIds(fileUriRegionIds), annotations(annotations), taggerTypes{taggerType} {}

RemoveAnnotationRelationsData::RemoveAnnotationRelationsData(
    CustomIdRegionIds const& customIdRegionIds, std::vector<std::string> const& annotations,
    std::string const& taggerType)
    : customIdRegionIds(customIdRegionIds), annotations(annotations), taggerTypes{taggerType} {}

// ConfirmAnnotationsData addresses photos only by file URI or custom id; it has no region-pair
// forms.
ConfirmAnnotationsData::ConfirmAnnotationsData(std::vector<std::string> const& fileUris,
                                               std::vector<std::string> const& annotations,
                                               std::string const& segmenterType)
    : fileUris(fileUris), annotations(annotations), segmenterType(segmenterType) {}

ConfirmAnnotationsData::ConfirmAnnotationsData(std::vector<unsigned long long> const& customIds,
                                               std::vector<std::string> const& annotations,
                                               std::string const& segmenterType)
    : customIds(customIds), annotations(annotations), segmenterType(segmenterType) {}

RenameCustomAnnotationData::RenameCustomAnnotationData(std::string const& annotation,
                                                       std::string const& newName)
    : annotation(annotation), newName(newName) {}

RemoveAnnotationsData::RemoveAnnotationsData(std::vector<std::string> const& annotations)
    : annotations(annotations) {}

GetAnnotationsData::GetAnnotationsData(std::vector<std::string> const& fileUris,
                                       std::vector<std::string> const& taggerTypes)
    : fileUris(fileUris), taggerTypes(taggerTypes) {}

GetAnnotationsByCustomIdsData::GetAnnotationsByCustomIdsData(
    std::vector<unsigned long long> const& customIds, std::vector<std::string> const& taggerTypes)
    : customIds(customIds), taggerTypes(taggerTypes) {}

GetAnnotationListData::GetAnnotationListData(std::string const& taggerType)
    : taggerType(taggerType) {}

// Copying the shared_ptr shares ownership of the region with the caller, so a change made to the
// region through either pointer shows in both.
AddRegionData::AddRegionData(std::string const& fileUri, std::shared_ptr<ImageRegion> const& region,
                             std::string const& segmenterType)
    : fileUri(fileUri), region(region), segmenterType(segmenterType) {}

AddRegionData::AddRegionData(unsigned long long const& customId,
                             std::shared_ptr<ImageRegion> const& region,
                             std::string const& segmenterType)
    : customId(customId), region(region), segmenterType(segmenterType) {}

// Adds imageToAnalyze to the URI form. Members are initialized in their declaration order, not in
// the order written here; this is harmless because each one copies only its own parameter.
AddRegionData::AddRegionData(std::string const& fileUri, std::string const& imageToAnalyze,
                             std::shared_ptr<ImageRegion> const& region,
                             std::string const& segmenterType)
    : fileUri(fileUri),
      region(region),
      segmenterType(segmenterType),
      imageToAnalyze(imageToAnalyze) {}

// Faces are removed by region id, with the photo given either by file URI here or by custom id
// below.
RemoveFaceRegionsData::RemoveFaceRegionsData(std::string const& fileUri,
                                             std::vector<unsigned long long> const& regionIds)
    : fileUri(fileUri), regionIds(regionIds) {}

RemoveFaceRegionsData::RemoveFaceRegionsData(unsigned long long const& customId,
                                             std::vector<unsigned long long> const& regionIds)
    : customId(customId), regionIds(regionIds) {}

RotateRegionsForImagesData::RotateRegionsForImagesData(
    std::vector<ImageRotationInfo> const& imageRotationInfos)
    : imageRotationInfos(imageRotationInfos) {}

// Wraps the one URI into a one-element list and delegates, so "a.jpg" ends up as fileUris
// {"a.jpg"} with customIds not set, exactly as if the list form had been called.
RegionQueryData::RegionQueryData(std::string const& fileUri,
                                 std::vector<std::string> const& annotations,
                                 std::vector<std::string> const& segmenterTypes,
                                 std::vector<RegionType> const& regionTypes)
    : RegionQueryData(std::vector<std::string>{fileUri}, annotations, segmenterTypes, regionTypes) {
}

// Same as above for a custom id: id 7 becomes customIds {7}, and fileUris is not set.
RegionQueryData::RegionQueryData(unsigned long long const& customId,
                                 std::vector<std::string> const& annotations,
                                 std::vector<std::string> const& segmenterTypes,
                                 std::vector<RegionType> const& regionTypes)
    : RegionQueryData(std::vector<unsigned long long>{customId}, annotations, segmenterTypes,
                      regionTypes) {}

RegionQueryData::RegionQueryData(std::vector<std::string> const& fileUris,
                                 std::vector<std::string> const& annotations,
                                 std::vector<std::string> const& segmenterTypes,
                                 std::vector<RegionType> const& regionTypes)
    : fileUris(fileUris),
      annotations(annotations),
      segmenterTypes(segmenterTypes),
      regionTypes(regionTypes) {}

RegionQueryData::RegionQueryData(std::vector<unsigned long long> const& customIds,
                                 std::vector<std::string> const& annotations,
                                 std::vector<std::string> const& segmenterTypes,
                                 std::vector<RegionType> const& regionTypes)
    : customIds(customIds),
      annotations(annotations),
      segmenterTypes(segmenterTypes),
      regionTypes(regionTypes) {}

GetRegionsByIdsData::GetRegionsByIdsData(std::vector<unsigned long long> const& regionIds)
    : regionIds(regionIds) {}

CalculateRegionsData::CalculateRegionsData(std::string const& fileUri,
                                           std::vector<std::string> const& segmenterTypes)
    : fileUri(fileUri), segmenterTypes(segmenterTypes) {}

}  // namespace qor::tessiv::api
