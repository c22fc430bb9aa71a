/*
 * Constructors of the annotation, tagging and region results, each type with two: one that takes a
 * StatusResult and leaves every payload member at its declared default, and one that takes the
 * payload and leaves status at its default. The composer builds the payload form through poolWith,
 * moving its freshly built maps into the rvalue-reference parameters. It builds the status form in
 * _allOrNothing when converting a region throws a TessivException, so a caller sees either the
 * failure or the data, never a mix of both.
 */
#include <utility>

#include "qor/tessiv/api/results/AnnotationResults.hpp"
#include "qor/tessiv/api/results/RegionResults.hpp"

namespace qor::tessiv::api {

AnnotationsResult::AnnotationsResult(StatusResult const& status) : status(status) {}
AnnotationsResult::AnnotationsResult(LocalizedAnnotations&& localizedAnnotations,
                                     LocalizedTaggingResults&& localizedTaggingResults)
    : localizedAnnotations(std::move(localizedAnnotations)),
      localizedTaggingResults(std::move(localizedTaggingResults)) {}

AnnotationsByCustomIdsResult::AnnotationsByCustomIdsResult(StatusResult const& status)
    : status(status) {}
AnnotationsByCustomIdsResult::AnnotationsByCustomIdsResult(Annotations const& annotations)
    : annotations(annotations) {}

AnnotationListResult::AnnotationListResult(StatusResult const& status) : status(status) {}
AnnotationListResult::AnnotationListResult(AnnotationStatistics const& annotationStatistics)
    : annotationStatistics(annotationStatistics) {}

TessivInfoResult::TessivInfoResult(StatusResult const& status) : status(status) {}
TessivInfoResult::TessivInfoResult(unsigned long long imageCount,
                                   AnnotationStatistics const& annotationStatistics)
    : imageCount(imageCount), annotationStatistics(annotationStatistics) {}

RecommendedTagsResult::RecommendedTagsResult(StatusResult const& status) : status(status) {}
// recommendedTags keeps, per file URI and tagger, one entry per region with its segmenter, shape,
// id and triples; recommendedTagsPerImage holds the same triples flattened per file URI, in tagger
// order and then region order.
RecommendedTagsResult::RecommendedTagsResult(RecommendedTags&& recommendedTags,
                                             RecommendedTagsPerImage&& recommendedTagsPerImage)
    : recommendedTags(std::move(recommendedTags)),
      recommendedTagsPerImage(std::move(recommendedTagsPerImage)) {}

RegionsResult::RegionsResult(StatusResult const& status) : status(status) {}
// The composer fills singleImageRegions only when all regions belong to one photo, for example one
// custom id key and no file URI keys; with two photos it stays empty.
RegionsResult::RegionsResult(ByFileUri&& regions, ByCustomId&& regionsCustomId,
                             SegmenterRegions&& singleImageRegions)
    : regions(std::move(regions)),
      regionsCustomId(std::move(regionsCustomId)),
      singleImageRegions(std::move(singleImageRegions)) {}

RegionsIdsResult::RegionsIdsResult(StatusResult const& status) : status(status) {}
RegionsIdsResult::RegionsIdsResult(ByFileUri&& regionIds, ByCustomId&& regionIdsCustomId)
    : regionIds(std::move(regionIds)), regionIdsCustomId(std::move(regionIdsCustomId)) {}

RawRegionsResult::RawRegionsResult(StatusResult const& status) : status(status) {}
RawRegionsResult::RawRegionsResult(Regions&& regions) : regions(std::move(regions)) {}

UnregisteredRegionsResult::UnregisteredRegionsResult(StatusResult const& status) : status(status) {}
UnregisteredRegionsResult::UnregisteredRegionsResult(Regions&& unregisteredRegions)
    : unregisteredRegions(std::move(unregisteredRegions)) {}

UpdatedRegionsResult::UpdatedRegionsResult(StatusResult const& status) : status(status) {}
UpdatedRegionsResult::UpdatedRegionsResult(UpdatedRegions&& updatedRegions)
    : updatedRegions(std::move(updatedRegions)) {}

}  // namespace qor::tessiv::api
