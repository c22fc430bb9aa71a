// Composition of the status, annotation, photo, file and maintenance replies.

#include <set>
#include <string>
#include <utility>

#include "CompositionSupport.hpp"
#include "qor/tessiv/api/ApiResponseComposer.hpp"
#include "qor/tessiv/engine/NotImplemented.hpp"
#include "qor/tessiv/engine/messages/AllReplies.hpp"

namespace qor::tessiv::api {

namespace msg = engine::messages;
using composition::poolWith;
using composition::statusesOf;
using composition::thumbnailsOf;
using Pool = ApiResponseComposer::Pool;

// Construction registers this class with visitsFamily through a VisitInvoker, so this must happen
// before any reply is composed.
ApiResponseComposer::ApiResponseComposer() { visitsFamily<ApiResponseComposer>(VisitInvoker{}); }

Pool ApiResponseComposer::composeResponse(msg::Reply const& /*reply*/) const {
  // This is the catch-all overload for the base Reply. It never returns a pool, because
  // throwReplyNotImplemented throws.
  engine::throwReplyNotImplemented();
}

Pool ApiResponseComposer::composeResponse(msg::StatusReply const& reply) const {
  return poolWith<StatusResult>(reply.statusCode(), reply.description());
}

Pool ApiResponseComposer::composeResponse(msg::AnnotationsReply const& reply) const {
  AnnotationsResult::LocalizedAnnotations annotations;
  // try_emplace keeps the first image when two share a file URI. The later one's annotations are
  // dropped.
  for (auto const& image : reply.registeredAnnotatedImages()) {
    annotations.try_emplace(image.fileUri(), image.localizedAnnotations());
  }
  // Plain annotations have no confidences, so the tagging results are sent as an empty map.
  return poolWith<AnnotationsResult>(std::move(annotations),
                                     AnnotationsResult::LocalizedTaggingResults());
}

// Per region the distinct names in the order of their first result, and every
// result as a tag triple.
Pool ApiResponseComposer::composeResponse(msg::AnnotationsWithConfidencesReply const& reply) const {
  AnnotationsResult::LocalizedAnnotations annotations;
  AnnotationsResult::LocalizedTaggingResults scored;
  for (auto const& image : reply.registeredAnnotatedImagesWithTaggerAndConfidence()) {
    AnnotationsResult::LocalizedAnnotations::mapped_type names;
    AnnotationsResult::LocalizedTaggingResults::mapped_type triples;
    for (auto const& [regionId, results] : image.localizedTaggingResults()) {
      // `seen` is reset for each region, so names are de-duplicated per region only. For example,
      // results dog/A, dog/B, cat/A give names [dog, cat] and three triples.
      std::set<std::string> seen;
      for (engine::TaggingResult const& result : results) {
        // Triples are never de-duplicated: each tagger's result for the same name is kept.
        triples[regionId].emplace_back(result.annotation, result.tagger, result.confidence);
        if (seen.insert(result.annotation).second) names[regionId].push_back(result.annotation);
      }
    }
    // If a file URI is already present, try_emplace leaves both maps unchanged and this image's
    // data is discarded.
    annotations.try_emplace(image.fileUri(), std::move(names));
    scored.try_emplace(image.fileUri(), std::move(triples));
  }
  return poolWith<AnnotationsResult>(std::move(annotations), std::move(scored));
}

Pool ApiResponseComposer::composeResponse(msg::AnnotationsByCustomIdsReply const& reply) const {
  return poolWith<AnnotationsByCustomIdsResult>(reply.annotationsByCustomIds());
}

Pool ApiResponseComposer::composeResponse(msg::AnnotationListReply const& reply) const {
  return poolWith<AnnotationListResult>(reply.annotationStatistics());
}

Pool ApiResponseComposer::composeResponse(msg::TessivInfoReply const& reply) const {
  return poolWith<TessivInfoResult>(reply.imageCount(), reply.annotationStatistics());
}

Pool ApiResponseComposer::composeResponse(msg::ErrorImagesReply const& reply) const {
  ErrorImagesResult::ErrorImages errors;
  for (engine::ErrorImage const& image : reply.errorImages()) {
    // The engine error code is converted to ImageErrors by number with a static_cast.
    errors.emplace_back(image.fileUri(), image.customId(),
                        static_cast<ImageErrors>(image.errorCode()));
  }
  return poolWith<ErrorImagesResult>(std::move(errors));
}

Pool ApiResponseComposer::composeResponse(msg::ImagesStatusReply const& reply) const {
  // Statuses are converted separately for the file-URI map and the custom-id map.
  return poolWith<ImagesStatusResult>(
      statusesOf<msg::ImagesStatusReply::StatusByFileUri, std::string>(reply.imagesStatus()),
      statusesOf<msg::ImagesStatusReply::StatusByCustomId, unsigned long long>(
          reply.imagesStatusCustomId()));
}

Pool ApiResponseComposer::composeResponse(msg::UpdateImagesReply const& reply) const {
  // Face regions are copied into the result's own map types, one keyed by file URI and one by
  // custom id.
  return poolWith<UpdateImagesResult>(
      statusesOf<msg::UpdateImagesReply::StatusByFileUri, std::string>(reply.imagesStatus()),
      statusesOf<msg::UpdateImagesReply::StatusByCustomId, unsigned long long>(
          reply.imagesStatusCustomId()),
      UpdateImagesResult::FaceRegionsByFileUri(reply.imagesFaceRegionsMap()),
      UpdateImagesResult::FaceRegionsByCustomId(reply.imagesFaceRegionsMapCustomId()));
}

Pool ApiResponseComposer::composeResponse(msg::FileUrisByIdsReply const& reply) const {
  return poolWith<FileUrisByIdsResult>(reply.fileUris());
}

Pool ApiResponseComposer::composeResponse(msg::IdsByFileUrisReply const& reply) const {
  return poolWith<IdsByFileUrisResult>(reply.ids());
}

Pool ApiResponseComposer::composeResponse(msg::ImagesInDirectoryReply const& reply) const {
  return poolWith<ImagesInDirectoryResult>(reply.registeredImageFileUris());
}

Pool ApiResponseComposer::composeResponse(msg::RegisteredImagesReply const& reply) const {
  return poolWith<RegisteredImagesResult>(reply.registeredImageFileUris(), reply.customIds());
}

Pool ApiResponseComposer::composeResponse(msg::ThumbnailsReply const& reply) const {
  return poolWith<ThumbnailsResult>(thumbnailsOf(reply.thumbnails()));
}

Pool ApiResponseComposer::composeResponse(msg::ImagesRegistrationStatusReply const& reply) const {
  ImagesRegistrationStatusResult::AnalysisStatusByFileUri statuses;
  for (auto const& [fileUri, status] : reply.imagesAnalysisStatus()) {
    // Each analysis status is converted by number into the API enum.
    statuses.emplace(fileUri, static_cast<AnalysisStatus>(status));
  }
  CustomIdsByFileUri customIds;
  // When the reply has no custom ids, an empty map is sent.
  if (reply.hasCustomIds()) customIds = reply.customIds();
  return poolWith<ImagesRegistrationStatusResult>(std::move(statuses), std::move(customIds));
}

// Per file URI the (feature type, descriptors) pairs in the order of the
// assignments.
Pool ApiResponseComposer::composeResponse(msg::DescriptorsReply const& reply) const {
  // into[fileUri] creates the list on first use. Later assignments to the same URI append in reply
  // order instead of replacing.
  auto const byFileUri = [](auto& into, auto const& assignments) {
    for (auto const& [fileUri, featureType, descriptors] : assignments) {
      into[fileUri].emplace_back(featureType, descriptors);
    }
  };
  DescriptorsResult::Registered registered;
  byFileUri(registered, reply.registeredImageExtractorResultAssignments());
  DescriptorsResult::Unregistered unregistered;
  byFileUri(unregistered, reply.unregisteredImageExtractorResultAssignments());
  return poolWith<DescriptorsResult>(std::move(registered), std::move(unregistered));
}

Pool ApiResponseComposer::composeResponse(msg::DatabaseIntegrityReply const& reply) const {
  return poolWith<DatabaseIntegrityResult>(reply.hasIntactIntegrity());
}

Pool ApiResponseComposer::composeResponse(msg::UpdateStepsReply const& reply) const {
  return poolWith<UpdateStepsResult>(reply.updateSteps());
}

Pool ApiResponseComposer::composeResponse(msg::PluginVersionsReply const& reply) const {
  return poolWith<PluginVersionsResult>(
      PluginVersionsResult::PluginVersions(reply.pluginVersions()));
}

Pool ApiResponseComposer::composeResponse(msg::CountReply const& reply) const {
  return poolWith<CountResult>(reply.count());
}

Pool ApiResponseComposer::composeResponse(msg::IdReply const& reply) const {
  return poolWith<IdResult>(reply.id());
}

Pool ApiResponseComposer::composeResponse(msg::UpdatedRegionsReply const& reply) const {
  return poolWith<UpdatedRegionsResult>(
      UpdatedRegionsResult::UpdatedRegions(reply.updatedRegions()));
}

// A photo with a custom id is keyed by it, any other by its file URI; first
// kept in each map.
Pool ApiResponseComposer::composeResponse(msg::RegionsIdsReply const& reply) const {
  RegionsIdsResult::ByFileUri byFileUri;
  RegionsIdsResult::ByCustomId byCustomId;
  for (auto const& [image, ids] : reply.regions()) {
    // A photo with a custom id never appears in the file-URI map, even though it may have a file
    // URI.
    if (image.hasCustomId()) {
      byCustomId.try_emplace(image.customId(), ids);
    } else {
      byFileUri.try_emplace(image.fileUri(), ids);
    }
  }
  return poolWith<RegionsIdsResult>(std::move(byFileUri), std::move(byCustomId));
}

}  // namespace qor::tessiv::api
