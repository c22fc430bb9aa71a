// The update of registered photos: selected (or all) plug-ins run again, the
// face regions the user removed stay removed, old face-region ids are mapped
// to their successors, and the results are stored under each identity.

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FaceMatching.hpp"
#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "PhotoAnalysis.hpp"
#include "PluginInfo.hpp"
#include "RegionRoutines.hpp"
#include "RegistrationTexts.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/core/LockedImagesSet.hpp"
#include "qor/tessiv/engine/database/operations/SetAnalysisStatusOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateImageOperation.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/messages/replies/UpdateImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateImagesRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using algorithms::misc::ImageWrapper;
using error_handling::TessivException;
using messages::UpdateImagesReply;
using messages::UpdateImagesRequest;

namespace {

// The face kinds a face segmenter finds; faces added from outside (6) are
// never matched.
RegionTypes const& _faceTypesForMatching() {
  static RegionTypes const types{algorithms::segmentation::FACE_REGION_0,
                                 algorithms::segmentation::FACE_REGION_1};
  return types;
}

using Outcome = std::pair<Status, FaceRegionMapping>;

Outcome _failed(error_handling::StatusCodes code, std::string text) {
  return {Status(code, std::move(text)), {}};
}

// The refusal of an identity the update would write that is not registered
// or not analysed: the photo itself when it is stored under its own name,
// then its alias.
std::optional<Outcome> _refusedIdentity(RegisteredImage const& image, ImageAlias const* alias,
                                        bool storeOriginal, EngineTransaction& transaction) {
  if (storeOriginal) {
    if (!_isImageRegistered(image, /*byFileUri=*/false, transaction)) {
      return _failed(error_handling::IMAGE_NOT_REGISTERED, _text(texts::kUpdateNotRegistered));
    }
    if (!detail::isAnalyzed(_getImageAnalysisStatus(image, transaction))) {
      return _failed(error_handling::IMAGE_NOT_ANALYZED, _text(texts::kUpdateNotAnalyzed));
    }
  }
  if (alias != nullptr) {
    if (!_isImageRegistered(*alias, /*byFileUri=*/false, transaction)) {
      return _failed(error_handling::IMAGE_NOT_REGISTERED, _text(texts::kUpdateAliasNotRegistered));
    }
    if (!detail::isAnalyzed(_getImageAnalysisStatus(*alias, transaction))) {
      return _failed(error_handling::IMAGE_NOT_ANALYZED, _text(texts::kUpdateAliasNotAnalyzed));
    }
  }
  return std::nullopt;
}

// The plug-ins an update runs again, the taggers whose annotations it
// removes and those whose annotations it keeps.
struct UpdatePlan {
  bool fullUpdate = false;
  std::set<std::string> taggersToRun;
  std::set<std::string> taggersToRemove;
  std::deque<std::string> keptTaggers;
  std::set<std::string> extractorsToRun;
};

// A full update (no feature or tagger type named) runs every plug-in. A
// partial one runs the requested taggers and removes the annotations of those
// named for removal, or runs only the excluded taggers and keeps every other
// tagger's annotations; and the named extractors, all when it names none.
// 1 for a partial update in a mode the enum does not name.
UpdatePlan _planUpdate(Handler::Taggers const& taggers,
                       Handler::FeatureExtractors const& extractors,
                       std::set<std::string> const& featureTypes,
                       std::set<std::string> const& taggerTypes,
                       std::set<std::string> const& taggerTypesToRemove,
                       TaggerUpdateAnnotationsMode mode,
                       std::set<std::string> const& excludedTaggerTypes) {
  UpdatePlan plan;
  plan.fullUpdate = featureTypes.empty() && taggerTypes.empty();
  for (auto const& tagger : taggers) {
    std::string const name = tagger->getName();
    if (plan.fullUpdate) {
      plan.taggersToRun.insert(name);
    } else if (mode == TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS) {
      if (taggerTypes.count(name) != 0) plan.taggersToRun.insert(name);
    } else if (mode == TaggerUpdateAnnotationsMode::KEEP_ALL_BUT_EXCLUDED) {
      if (excludedTaggerTypes.count(name) != 0) {
        plan.taggersToRun.insert(name);
      } else {
        plan.keptTaggers.push_back(name);
      }
    }
  }
  if (!plan.fullUpdate && mode != TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS &&
      mode != TaggerUpdateAnnotationsMode::KEEP_ALL_BUT_EXCLUDED) {
    throw TessivException(
        error_handling::UNSPECIFIED_ERROR,
        _text(texts::kUpdateUnknownMode) + std::to_string(static_cast<std::uint32_t>(mode)));
  }
  if (!plan.fullUpdate && mode == TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS) {
    plan.taggersToRemove = taggerTypesToRemove;
  }
  for (auto const& extractor : extractors) {
    std::string const name = extractor->getName();
    if (featureTypes.empty() || featureTypes.count(name) != 0) plan.extractorsToRun.insert(name);
  }
  return plan;
}

// The plug-ins whose versions a partial update records: those it ran and
// the taggers whose annotations it kept; none for a full update.
std::deque<std::string> _recordedPlugins(UpdatePlan const& plan) {
  std::deque<std::string> recorded;
  if (plan.fullUpdate) return recorded;
  recorded.insert(recorded.end(), plan.taggersToRun.begin(), plan.taggersToRun.end());
  recorded.insert(recorded.end(), plan.extractorsToRun.begin(), plan.extractorsToRun.end());
  recorded.insert(recorded.end(), plan.keptTaggers.begin(), plan.keptTaggers.end());
  return recorded;
}

// The stored region ids by global region index, which a partial update
// keeps; the stored regions are placed on `wrapper` on the way.
ops::RegionIdMap _existingRegionIds(RegisteredImage const& target, ImageWrapper& wrapper,
                                    EngineTransaction& transaction) {
  ops::RegionIdMap existing;
  for (auto const& [segmenter, regions] :
       _getRegisteredRegions(target, {}, {}, {}, transaction, &wrapper)) {
    for (auto const& [regionId, region] : regions) existing[region->getGlobalIndex()] = regionId;
  }
  return existing;
}

// The ids of the photo's stored faces of the kinds a face segmenter finds.
std::vector<unsigned long long> _faceRegionIdsOf(RegisteredImage const& target,
                                                 EngineTransaction& transaction) {
  std::vector<unsigned long long> ids;
  for (auto const& [regionId, face] :
       _getRegisteredFaceRegions(target, _faceTypesForMatching(), transaction)) {
    ids.push_back(regionId);
  }
  return ids;
}

// What the face matching of an update hands on: new faces matched to
// stored ones and the ids of the stored faces before the update.
struct FaceUpdate {
  FaceRegionMatches exchangeRegions;
  std::vector<unsigned long long> oldFaceIds;
};

// When the face segmenter ran: the faces the user removed before stay
// removed (dropped from the regions and tags, so neither stored nor tagged)
// and, with matching, the new faces are matched to the stored ones.
FaceUpdate _matchFaces(Handler& handler, RegisteredImage const& target, bool matchFaceRegions,
                       std::deque<std::string> const& processed, ops::TaggingResultMap& tags,
                       ops::RegionFeaturesMap& regions, EngineTransaction& transaction) {
  FaceUpdate matched;
  std::string const faceSegmenter = utility::Configuration::instance().faceRegionSegmenter();
  if (!_contains(processed, faceSegmenter)) return matched;
  NewFaceRegions const found = _extractFaceRegions(regions, _faceTypesForMatching(), faceSegmenter);
  for (auto const& [index, removed] :
       Handler::matchFaceRegionsWithExisting(found, handler.getFaceRegionDetachments(target))) {
    regions.erase(index);
    tags.erase(index);
  }
  if (matchFaceRegions) {
    matched.exchangeRegions =
        handler.matchFaceRegionsWithExisting(target, regions, _faceTypesForMatching());
    matched.oldFaceIds = _faceRegionIdsOf(target, transaction);
  }
  return matched;
}

// Runs the operation `operationOf` makes for each identity in order; the
// first that fails ends the update with 203 and `failure` + its description.
template <class OperationOf>
std::optional<Outcome> _runForEach(std::vector<ImageBase> const& identities,
                                   OperationOf const& operationOf, std::string_view failure,
                                   EngineTransaction& transaction) {
  for (ImageBase const& identity : identities) {
    ops::StatusResult result;
    transaction(operationOf(identity), result);
    if (!result.status()) {
      return _failed(error_handling::DATABASE_OPERATION_FAILED,
                     _text(failure) + result.description());
    }
  }
  return std::nullopt;
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(UpdateImagesRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<UpdateImagesRequest>,
      [&]() -> Reply {
        checkFeatureTypes({request.featureTypes().begin(), request.featureTypes().end()});
        checkTaggerTypes({request.taggerTypes().begin(), request.taggerTypes().end()});
        UpdateImagesReply::StatusByFileUri statusByFileUri;
        UpdateImagesReply::StatusByCustomId statusByCustomId;
        UpdateImagesReply::FaceRegionsByFileUri facesByFileUri;
        UpdateImagesReply::FaceRegionsByCustomId facesByCustomId;
        for (RegisteredImage const& image : request.registeredImages()) {
          ImageBase const key = _keyOf(image, request.getImageAliases(), request.storeOriginal());
          std::unique_ptr<LockedImagesToken> const token = lockedImages_->add(key);
          auto const [status, faces] = updateImage(
              image, request.getImageAliases(), request.storeOriginal(), request.featureTypes(),
              request.taggerTypes(), request.taggerTypesToRemove(),
              request.taggerUpdateAnnotationsMode(),
              request.taggerUpdateAnnotationsModeExcludedTaggerTypes(), request.matchFaceRegions());
          _fileUnder(key, status, statusByFileUri, statusByCustomId);
          _fileUnder(key, faces, facesByFileUri, facesByCustomId);
        }
        return std::make_unique<UpdateImagesReply>(statusByFileUri, statusByCustomId,
                                                   facesByFileUri, facesByCustomId);
      },
      texts::kUpdateBlank);
}

template <class Transaction>
auto RequestHandler<Transaction>::updateImage(
    RegisteredImage const& image, ImageAliases const& aliases, bool storeOriginal,
    std::set<std::string> const& featureTypes, std::set<std::string> const& taggerTypes,
    std::set<std::string> const& taggerTypesToRemove, TaggerUpdateAnnotationsMode const& mode,
    std::set<std::string> const& taggerUpdateAnnotationsModeExcludedTaggerTypes,
    bool matchFaceRegions) -> std::pair<Status, FaceRegionMapping> {
  ImageAlias const* alias = _aliasOf(image, aliases);
  RegisteredImage const target = _identityOf(_keyOf(image, aliases, storeOriginal));
  try {
    if (auto refused = _refusedIdentity(image, alias, storeOriginal, transaction_)) return *refused;
    // The identities written, in order.
    std::vector<ImageBase> stored;
    if (storeOriginal) stored.push_back(image);
    if (alias != nullptr) stored.push_back(*alias);

    try {
      std::vector<unsigned char> thumbnail;
      ImageWrapper wrapper = _loadImage(_fileOf(image), transaction_, &thumbnail);
      UpdatePlan const plan =
          _planUpdate(automatedTaggers_, featureExtractors_, featureTypes, taggerTypes,
                      taggerTypesToRemove, mode, taggerUpdateAnnotationsModeExcludedTaggerTypes);
      ops::RegionIdMap const existingRegions =
          plan.fullUpdate ? ops::RegionIdMap() : _existingRegionIds(target, wrapper, transaction_);

      std::deque<std::string> processed;
      ops::TaggingResultMap tags;
      ops::RegionFeaturesMap regions;
      processImage(wrapper, plan.taggersToRun, plan.extractorsToRun,
                   /*computeRegions=*/plan.fullUpdate, processed, tags, regions, image.fileUri());
      std::size_t const expected = plan.taggersToRun.size() + plan.extractorsToRun.size() +
                                   (plan.fullUpdate ? segmenters_.size() : 0);

      FaceUpdate const matched =
          _matchFaces(*this, target, matchFaceRegions, processed, tags, regions, transaction_);

      PluginInfoList const plugins = getPluginInfos(_recordedPlugins(plan));
      std::set<std::string> configured = _setOf(taggerTypes_);
      configured.insert(featureTypes_.begin(), featureTypes_.end());
      auto const update = [&](ImageBase const& identity) {
        return ops::UpdateImageOperation(
            identity, thumbnail, plugins, tags, regions, existingRegions, matched.exchangeRegions,
            configured, plan.taggersToRemove, {plan.keptTaggers.begin(), plan.keptTaggers.end()},
            plan.fullUpdate, featureTypes_, bitcodeMapperTypes_);
      };
      if (auto failed = _runForEach(stored, update, texts::kUpdateStoreFailed, transaction_)) {
        return *failed;
      }

      FaceRegionMapping faces;
      if (matchFaceRegions) {
        faces = getOldNewFaceRegionMapping(target, matched.oldFaceIds, matched.exchangeRegions,
                                           regions, _faceTypesForMatching());
      }
      if (processed.size() < expected) {
        return {Status(error_handling::IMAGE_REGISTERED_PARTIALLY, _text(texts::kUpdatedPartially)),
                faces};
      }
      return {Status(), faces};
    } catch (TessivException const& e) {
      if (e.statusCode() != error_handling::IMAGE_TOO_SMALL) throw;
      // Too small for analysis is an outcome, not a failure: the photo
      // stays analysed as far as it can be.
      auto const markAnalyzed = [](ImageBase const& identity) {
        return ops::SetAnalysisStatusOperation(identity, utility::ANALYSIS_STATUS_ANALYZED);
      };
      if (auto failed =
              _runForEach(stored, markAnalyzed, texts::kUpdateStatusFailed, transaction_)) {
        return *failed;
      }
      throw;
    }
  } catch (TessivException const& e) {
    if (_endsRequest(e.statusCode())) throw;
    return _failed(e.statusCode(), _text(texts::kUpdateBlank) + e.description());
  } catch (std::exception const& e) {
    return _failed(error_handling::UNSPECIFIED_ERROR, _text(texts::kUpdateBlank) + e.what());
  }
}

template auto RequestHandler<EngineTransaction>::handle(UpdateImagesRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::updateImage(
    RegisteredImage const&, ImageAliases const&, bool, std::set<std::string> const&,
    std::set<std::string> const&, std::set<std::string> const&, TaggerUpdateAnnotationsMode const&,
    std::set<std::string> const&, bool) -> std::pair<Status, FaceRegionMapping>;

}  // namespace qor::tessiv::engine
