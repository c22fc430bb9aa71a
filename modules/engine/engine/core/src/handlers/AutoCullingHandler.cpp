// The automatic culling: from every scene (and, with face collections, from
// every scene for every combination of face collections appearing together in
// a photo) the best photos by score, up to a quota.

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "AutoCulling.hpp"
#include "CullingTexts.hpp"
#include "HandlerConvention.hpp"
#include "qor/algorithms/misc/SetIntersection.hpp"
#include "qor/tessiv/engine/database/operations/GetImageDataOperation.hpp"
#include "qor/tessiv/engine/database/results/ImageDataResult.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/PerformAutoCullingRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using algorithms::misc::Combination;
using culling::FaceCollection;
using culling::Scene;
using culling::Scores;
using messages::PerformAutoCullingRequest;

namespace {

// Always throws a TessivException with INTERNAL_ERROR and the given text, so no caller continues
// past it.
void _refuse(std::string_view text) {
  throw error_handling::TessivException(error_handling::INTERNAL_ERROR, std::string(text));
}

// Exactly one of the two amount settings must be present. Comparing the two presence flags for
// equality refuses both the case where both are set and the case where neither is.
void _checkAmount(PerformAutoCullingRequest const& request) {
  if (request.hasNumImagesPerScene() == request.hasPercentageOfImagesPerScene()) {
    _refuse(texts::kCullingAmountSettings);
  }
  // A fixed count of 0 is refused. With a share, the lower bound is exclusive, so at least some
  // photos are always asked for.
  if (request.hasNumImagesPerScene() && request.numImagesPerScene() == 0) {
    _refuse(texts::kCullingNumberZero);
  }
  // The value is only judged when a share is set, because the condition below tests for that
  // first.
  float const share = request.percentageOfImagesPerScene();
  // Written so that NaN is refused as well.
  if (request.hasPercentageOfImagesPerScene() && !(share > 0.0F && share <= 1.0F)) {
    _refuse(texts::kCullingPercentageRange);
  }
}

// The number of photos to keep of `count`: the number when set, else the
// share of count in single precision rounded up, at least 1 (0.3 of 10 is 3,
// where double precision would give 4).
unsigned long _quota(PerformAutoCullingRequest const& request, std::size_t count) {
  // A set number is returned as it is, even when it exceeds count. The remaining-scene step caps
  // it to the ranking size itself.
  if (request.hasNumImagesPerScene()) return request.numImagesPerScene();
  // For example, 0.25 of 10 gives 2.5, which rounds up to 3. A share of 0.05 of 10 gives 0.5,
  // which rounds up to 1. A count of 0 gives 0, which the max below lifts to 1.
  float const product = request.percentageOfImagesPerScene() * static_cast<float>(count);
  return std::max(1UL, static_cast<unsigned long>(std::ceil(product)));
}

// Copies each collection keeping only its non-empty scenes, in their order. It then drops any
// collection left with no scene, so the emptiness test in the handler sees only real input.
std::vector<culling::Collection> _withoutEmptyScenes(
    PerformAutoCullingRequest::InputCollections const& input) {
  std::vector<culling::Collection> collections;
  for (culling::Collection const& collection : input) {
    culling::Collection kept;
    for (Scene const& scene : collection) {
      if (!scene.empty()) kept.push_back(scene);
    }
    if (!kept.empty()) collections.push_back(std::move(kept));
  }
  return collections;
}

// Every face group within every combined scene, each with its own quota,
// ranked by the mean of image and face scores; without scenes by face scores
// alone. Returns the photos that lay in a face group and a combined scene.
Scene _cullFaceGroups(PerformAutoCullingRequest const& request,
                      PerformAutoCullingRequest::Annotations const& annotations,
                      std::vector<Scene> const& combinedScenes,
                      std::vector<FaceCollection> const& faceCollections, Scores& result) {
  // Maps each combination of face collections to the photos in which they occur together.
  culling::FaceGroups const groups = combineCollections(faceCollections);
  std::vector<Combination> combinations;
  for (auto const& [combination, photos] : groups) combinations.push_back(combination);
  // Combinations of more face collections are handled first. Among combinations of equal size, the
  // order is left to std::sort, which is not stable.
  std::sort(combinations.begin(), combinations.end(),
            [](auto const& a, auto const& b) { return a.values().size() > b.values().size(); });
  auto const regionTags = request.annotationsWithRegions();
  // The union of every photo that lay both in a face group and in a combined scene. It is returned
  // so the remaining-scene step can leave these photos out.
  Scene covered;
  for (Combination const& combination : combinations) {
    Scene const& group = groups.at(combination);
    // Without combined scenes, the quota is taken from the size of faceScores as it stands after
    // keepUnscored has been given it.
    if (combinedScenes.empty()) {
      Scores faceScores = determineScoresForFaces(group, combination, faceCollections, regionTags);
      keepUnscored(group, combination, faceCollections, regionTags, faceScores);
      addImagesToResult(faceScores, _quota(request, faceScores.size()), result);
      continue;
    }
    for (Scene const& scene : combinedScenes) {
      // A group that touches several scenes gets a separate quota in each scene. Scenes it does
      // not touch are skipped.
      Scene const common = algorithms::misc::intersect(group, scene);
      if (common.empty()) continue;
      covered.insert(common.begin(), common.end());
      Scores combined = determineScoresForFaces(common, combination, faceCollections, regionTags);
      std::vector<std::string> photos;
      // Keeps the scene's own order while selecting the photos of common, because determineScores
      // takes a sequence rather than a set.
      for (std::string const& photo : scene) {
        if (common.count(photo) != 0) photos.push_back(photo);
      }
      Scores const imageScores = determineScores(photos, annotations);
      for (std::string const& photo : photos) {
        auto const image = imageScores.find(photo);
        auto const face = combined.find(photo);
        bool const hasImage = image != imageScores.end();
        bool const hasFace = face != combined.end();
        // The mean is used when both scores exist, so image 0.8 and face 0.6 give 0.7. Only one
        // score is used as it stands. No score gives 0, so every photo of common ends up with an
        // entry in combined.
        float score = 0.0F;
        if (hasImage && hasFace) {
          score = (image->second + face->second) / 2.0F;
        } else if (hasImage) {
          score = image->second;
        } else if (hasFace) {
          score = face->second;
        }
        combined[photo] = score;
      }
      // The quota counts the photos in common, not the whole scene. For example, 10 common photos
      // of a scene of 40 with a share of 0.3 keep 3.
      addImagesToResult(combined, _quota(request, common.size()), result);
    }
  }
  return covered;
}

// The best photos of each combined scene outside the face groups.
void _cullRemainingScenes(PerformAutoCullingRequest const& request,
                          PerformAutoCullingRequest::Annotations const& annotations,
                          std::vector<Scene> const& combinedScenes, Scene const& covered,
                          Scores& result) {
  // Each scene is reduced to its uncovered photos and ranked by determineBestImages. The first
  // min(quota, ranking size) entries are taken. For example, 7 left with a share of 0.5 take
  // ceil(3.5) = 4, and 7 left with a number of 20 take all 7.
  for (Scene const& scene : combinedScenes) {
    Scene rest;
    for (std::string const& photo : scene) {
      if (covered.count(photo) == 0) rest.insert(photo);
    }
    if (rest.empty()) continue;
    culling::RankedImages const best = determineBestImages(rest, annotations);
    std::size_t const taken = std::min<std::size_t>(_quota(request, best.size()), best.size());
    for (std::size_t i = 0; i < taken; ++i) result.insert(best[i]);
  }
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(PerformAutoCullingRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<PerformAutoCullingRequest>, [&]() -> Reply {
        // Validation comes first, so a bad amount fails before any input is read or combined.
        _checkAmount(request);
        std::vector<culling::Collection> const collections =
            _withoutEmptyScenes(request.inputCollections());
        std::vector<FaceCollection> faceCollections;
        // Empty face collections are dropped, so the face step runs only when some face collection
        // holds photos.
        for (FaceCollection& faces : request.inputCollectionsWithRegions()) {
          if (!faces.empty()) faceCollections.push_back(std::move(faces));
        }
        // Refused only when both kinds of input are empty after the empty parts have been dropped.
        if (collections.empty() && faceCollections.empty()) _refuse(texts::kCullingNoInput);

        // With no plain collections there are no combined scenes, and face groups are then ranked
        // by face scores alone.
        std::vector<Scene> const combinedScenes =
            collections.empty() ? std::vector<Scene>{}
                                : combineCollections(collections, /*addRest=*/false);
        // The request hands out copies: one for both steps.
        PerformAutoCullingRequest::Annotations const annotations = request.annotations();
        // Collects file URI and score from both culling steps.
        Scores result;
        Scene covered;
        if (!faceCollections.empty()) {
          covered = _cullFaceGroups(request, annotations, combinedScenes, faceCollections, result);
        }
        // Remaining scenes are culled when the request asks for it, or whenever there are no face
        // collections. In that second case covered is empty and each scene is culled whole.
        if (!combinedScenes.empty() &&
            (request.cullRemainingScenesWithoutFaces() || faceCollections.empty())) {
          _cullRemainingScenes(request, annotations, combinedScenes, covered, result);
        }

        // The reply scores and fileUris are built in the same pass over result, so they list the
        // photos in one order.
        messages::ImagesReply::ImageResults overall;
        std::vector<std::string> fileUris;
        for (auto const& [fileUri, score] : result) {
          overall.emplace_back(RegisteredImage(fileUri), static_cast<double>(score));
          fileUris.push_back(fileUri);
        }
        auto reply = std::make_unique<messages::ImagesReply>(std::move(overall));
        // Custom ids are read only on request, without thumbnails, and each row adds just its file
        // URI and custom id to the reply.
        if (request.getCustomIds()) {
          ops::ImageDataResult rows;
          runOrThrow(transaction_,
                     ops::GetImageDataOperation(fileUris, /*withThumbnails=*/false,
                                                /*withCustomIds=*/true),
                     rows, std::string(texts::kCulling));
          for (auto const& [imageId, fileUri, customId, thumbnail] : rows.elements()) {
            reply->addCustomId({fileUri, customId});
          }
        }
        return reply;
      });
}

// Explicit instantiation, needed because the template member is defined in this source file rather
// than in a header.
template auto RequestHandler<EngineTransaction>::handle(PerformAutoCullingRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
