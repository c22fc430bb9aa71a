// Taking the user's corrections back out: annotations removed from photos or
// face regions (remembered as detachments where a tagger would bring them
// back), custom annotations renamed, annotations deleted, face regions
// removed (remembered as region detachments).

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AnnotationRules.hpp"
#include "EditTexts.hpp"
#include "HandlerConvention.hpp"
#include "QueryTexts.hpp"
#include "RegionRoutines.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsWithConfidencesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetKnownAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveAnnotationOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveAnnotationRelationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageRegionsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RenameAnnotationOperation.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsWithConfidencesResult.hpp"
#include "qor/tessiv/engine/database/results/KnownAnnotationsResult.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationRelationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveFaceRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RenameCustomAnnotationRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using error_handling::TessivException;
using messages::RemoveAnnotationRelationsRequest;
using messages::RemoveAnnotationsRequest;
using messages::RemoveFaceRegionsRequest;
using messages::RenameCustomAnnotationRequest;
using utility::Configuration;

namespace {

// Bundles both custom tagger names and the custom annotation prefix for the AnnotationRules
// checks.
CustomTaggers _customTaggers() {
  Configuration const& configuration = Configuration::instance();
  return {configuration.customTagger(), configuration.customPersonTagger(),
          Configuration::PREFIX_CUSTOM_ANNOTATION};
}

// The (photo, annotation) pairs whose removal is the user's decision against
// a tagger, from the tags the photos hold now.
ops::ImageAnnotationSet _detachments(RemoveAnnotationRelationsRequest const& request,
                                     EngineTransaction& transaction) {
  ops::AnnotationsWithConfidencesResult rows;
  // Reads every tagger's annotations of the photos, so the taggers that would keep an annotation
  // are seen too.
  run(transaction, typeid(RemoveAnnotationRelationsRequest),
      ops::GetAnnotationsWithConfidencesOperation(request.registeredImages(), {}), rows);
  std::set<std::string> const named(request.taggerTypes().begin(), request.taggerTypes().end());
  CustomTaggers const custom = _customTaggers();
  ops::ImageAnnotationSet detachments;
  for (RegisteredImage const& image : request.registeredImages()) {
    std::vector<TaggingResult> held;
    for (auto const& [imageId, fileUri, customId, regionId, results] : rows.elements()) {
      // A photo is matched by custom id when it has one, else by file URI; rows of all its regions
      // are merged.
      bool const ofImage = image.hasCustomId() ? customId == image.customId()
                                               : image.hasFileUri() && fileUri == image.fileUri();
      if (ofImage) held.insert(held.end(), results.begin(), results.end());
    }
    for (std::string const& annotation : request.annotations()) {
      std::set<std::string> removed;
      std::set<std::string> kept;
      // With no tagger named, every holder is removed; otherwise the holders split. Example: held
      // (cat, T1) and (cat, T2) with named {T1} gives removed {T1} and kept {T2}.
      for (TaggingResult const& result : held) {
        if (result.annotation != annotation) continue;
        (named.empty() || named.count(result.tagger) != 0 ? removed : kept).insert(result.tagger);
      }
      // _recordsDetachment decides from both sets whether the pair is remembered.
      if (_recordsDetachment(removed, kept, annotation, custom)) {
        detachments.emplace(image, annotation);
      }
    }
  }
  return detachments;
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(RemoveAnnotationRelationsRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<RemoveAnnotationRelationsRequest>,
      [&]() -> Reply {
        bool const regionForm = !request.registeredImageRegions().empty();
        // Region removal is allowed only for exactly one tagger, the person tagger.
        if (regionForm &&
            (request.taggerTypes().size() != 1 ||
             request.taggerTypes().front() != Configuration::instance().customPersonTagger())) {
          throw TessivException(error_handling::INVALID_ARGUMENT,
                                _text(texts::kRegionsForPersonTaggerOnly));
        }
        ops::ImageAnnotationSet detachments;
        // Detachments are worked out only for listed photos; a request with regions alone records
        // none.
        if (!request.registeredImages().empty()) detachments = _detachments(request, transaction_);
        ops::StatusResult removed;
        // One operation removes the relations and records the detachments; a failure throws with
        // the request's own text.
        runOrThrow(transaction_,
                   regionForm ? ops::RemoveAnnotationRelationsOperation(
                                    request.registeredImageRegions(), request.annotations(),
                                    request.taggerTypes(), detachments)
                              : ops::RemoveAnnotationRelationsOperation(
                                    request.registeredImages(), request.annotations(),
                                    request.taggerTypes(), detachments),
                   removed, _text(texts::kRemoveRelationsFailed));
        return succeeded<RemoveAnnotationRelationsRequest>();
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(RenameCustomAnnotationRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<RenameCustomAnnotationRequest>, [&]() -> Reply {
        ops::KnownAnnotationsResult known;
        run(transaction_, typeid(RenameCustomAnnotationRequest),
            ops::GetKnownAnnotationsOperation(/*doGetCount=*/false), known);
        CustomTaggers const custom = _customTaggers();
        // Renaming is refused when any stored row of the annotation belongs to a tagger other than
        // the two custom ones; an annotation that no tagger knows passes on to the rename.
        for (auto const& [annotation, tagger, count] : known.elements()) {
          if (annotation == request.annotation() && tagger != custom.customTagger &&
              tagger != custom.customPersonTagger) {
            throw TessivException(error_handling::INVALID_ARGUMENT, _text(texts::kRenameNotCustom));
          }
        }
        ops::StatusResult renamed;
        run(transaction_, typeid(RenameCustomAnnotationRequest),
            ops::RenameAnnotationOperation(request.annotation(), request.newName(),
                                           /*isCustom=*/true),
            renamed);
        return succeeded<RenameCustomAnnotationRequest>();
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(RemoveAnnotationsRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<RemoveAnnotationsRequest>, [&]() -> Reply {
        ops::KnownAnnotationsResult known;
        run(transaction_, typeid(RemoveAnnotationsRequest),
            ops::GetKnownAnnotationsOperation(/*doGetCount=*/false), known);
        // For each annotation, its relations are removed for every tagger that knows it, and then
        // the annotation itself is removed with its detachments kept.
        for (std::string const& annotation : request.annotations()) {
          for (auto const& [knownAnnotation, tagger, count] : known.elements()) {
            if (knownAnnotation != annotation) continue;
            ops::StatusResult removed;
            run(transaction_, typeid(RemoveAnnotationsRequest),
                ops::RemoveAnnotationRelationsOperation({annotation}, {tagger}), removed);
          }
          // This also runs for an annotation that no tagger knows.
          ops::StatusResult removed;
          run(transaction_, typeid(RemoveAnnotationsRequest),
              ops::RemoveAnnotationOperation(annotation, /*keepDetachments=*/true), removed);
        }
        return succeeded<RemoveAnnotationsRequest>();
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(RemoveFaceRegionsRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<RemoveFaceRegionsRequest>,
                [&]() -> Reply {
                  RegisteredImage const& image = request.registeredImage();
                  // Only face regions are read, for the one photo of the request, which is the
                  // map's first entry.
                  RegionIdsByImage const faces = _getRegisteredImageRegionIds(
                      {image}, std::string(texts::kFaceRegionSegmenter), transaction_);
                  std::vector<unsigned long long> const& faceIds = faces.begin()->second;
                  // A photo without face regions is refused before the requested ids are looked
                  // at.
                  if (faceIds.empty()) {
                    throw TessivException(error_handling::INVALID_ARGUMENT,
                                          _text(texts::kNoFaceRegions) + image.getName());
                  }
                  for (unsigned long long const regionId : request.registeredImageRegions()) {
                    // A single id that is not one of the photo's face regions refuses the whole
                    // removal.
                    if (std::find(faceIds.begin(), faceIds.end(), regionId) == faceIds.end()) {
                      throw TessivException(error_handling::INVALID_ARGUMENT,
                                            texts::notAFaceRegion(regionId, image.getName()));
                    }
                  }
                  ops::StatusResult removed;
                  run(transaction_, typeid(RemoveFaceRegionsRequest),
                      ops::RemoveImageRegionsOperation(image, request.registeredImageRegions(),
                                                       /*addToDetachmentTable=*/true),
                      removed);
                  return succeeded<RemoveFaceRegionsRequest>();
                });
}

// Explicit instantiations, because the definitions live only in this file.
template auto RequestHandler<EngineTransaction>::handle(RemoveAnnotationRelationsRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(RenameCustomAnnotationRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(RemoveAnnotationsRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(RemoveFaceRegionsRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
