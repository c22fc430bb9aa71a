// The update of registered photos: selected (or all) plug-ins run again, the
// face regions the user removed stay removed, old face-region ids are mapped
// to their successors, and the results are stored under each identity.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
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
    if (storeOriginal) {
      if (!_isImageRegistered(image, /*byFileUri=*/false, transaction_)) {
        return _failed(error_handling::IMAGE_NOT_REGISTERED, _text(texts::kUpdateNotRegistered));
      }
      if (!detail::isAnalyzed(_getImageAnalysisStatus(image, transaction_))) {
        return _failed(error_handling::IMAGE_NOT_ANALYZED, _text(texts::kUpdateNotAnalyzed));
      }
    }
    if (alias != nullptr) {
      if (!_isImageRegistered(*alias, /*byFileUri=*/false, transaction_)) {
        return _failed(error_handling::IMAGE_NOT_REGISTERED,
                       _text(texts::kUpdateAliasNotRegistered));
      }
      if (!detail::isAnalyzed(_getImageAnalysisStatus(*alias, transaction_))) {
        return _failed(error_handling::IMAGE_NOT_ANALYZED, _text(texts::kUpdateAliasNotAnalyzed));
      }
    }
    // The identities written, in order.
    std::vector<ImageBase> stored;
    if (storeOriginal) stored.push_back(image);
    if (alias != nullptr) stored.push_back(*alias);

    try {
      std::vector<unsigned char> thumbnail;
      ImageWrapper wrapper = _loadImage(_fileOf(image), transaction_, &thumbnail);

      bool const fullUpdate = featureTypes.empty() && taggerTypes.empty();
      std::set<std::string> taggersToRun;
      std::set<std::string> taggersToRemove;
      std::deque<std::string> keptTaggers;
      for (auto const& tagger : automatedTaggers_) {
        std::string const name = tagger->getName();
        if (fullUpdate) {
          taggersToRun.insert(name);
        } else if (mode == TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS) {
          if (taggerTypes.count(name) != 0) taggersToRun.insert(name);
        } else if (static_cast<std::uint32_t>(mode) == 1) {
          if (taggerUpdateAnnotationsModeExcludedTaggerTypes.count(name) != 0) {
            taggersToRun.insert(name);
          } else {
            keptTaggers.push_back(name);
          }
        }
      }
      if (!fullUpdate && static_cast<std::uint32_t>(mode) > 1) {
        throw TessivException(
            error_handling::UNSPECIFIED_ERROR,
            _text(texts::kUpdateUnknownMode) + std::to_string(static_cast<std::uint32_t>(mode)));
      }
      if (!fullUpdate && mode == TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS) {
        taggersToRemove = taggerTypesToRemove;
      }
      std::set<std::string> extractorsToRun;
      for (auto const& extractor : featureExtractors_) {
        std::string const name = extractor->getName();
        if (featureTypes.empty() || featureTypes.count(name) != 0) extractorsToRun.insert(name);
      }

      ops::RegionIdMap existingRegions;
      if (!fullUpdate) {
        for (auto const& [segmenter, regions] :
             _getRegisteredRegions(target, {}, {}, {}, transaction_, &wrapper)) {
          for (auto const& [regionId, region] : regions) {
            existingRegions[region->getGlobalIndex()] = regionId;
          }
        }
      }

      std::deque<std::string> processed;
      ops::TaggingResultMap tags;
      ops::RegionFeaturesMap regions;
      processImage(wrapper, taggersToRun, extractorsToRun, /*computeRegions=*/fullUpdate, processed,
                   tags, regions);
      std::size_t const expected =
          taggersToRun.size() + extractorsToRun.size() + (fullUpdate ? segmenters_.size() : 0);

      FaceRegionMatches exchangeRegions;
      std::vector<unsigned long long> oldFaceIds;
      std::string const faceSegmenter = utility::Configuration::instance().faceRegionSegmenter();
      if (_contains(processed, faceSegmenter)) {
        NewFaceRegions const found =
            _extractFaceRegions(regions, _faceTypesForMatching(), faceSegmenter);
        // A face the user removed stays removed: neither stored nor tagged.
        for (auto const& [index, removed] :
             matchFaceRegionsWithExisting(found, getFaceRegionDetachments(target))) {
          regions.erase(index);
          tags.erase(index);
        }
        if (matchFaceRegions) {
          exchangeRegions = matchFaceRegionsWithExisting(target, regions, _faceTypesForMatching());
          for (auto const& [regionId, face] :
               _getRegisteredFaceRegions(target, _faceTypesForMatching(), transaction_)) {
            oldFaceIds.push_back(regionId);
          }
        }
      }

      std::deque<std::string> recorded;
      if (!fullUpdate) {
        recorded.insert(recorded.end(), taggersToRun.begin(), taggersToRun.end());
        recorded.insert(recorded.end(), extractorsToRun.begin(), extractorsToRun.end());
        recorded.insert(recorded.end(), keptTaggers.begin(), keptTaggers.end());
      }
      PluginInfoList const plugins = getPluginInfos(recorded);
      std::set<std::string> configured = _setOf(taggerTypes_);
      configured.insert(featureTypes_.begin(), featureTypes_.end());

      for (ImageBase const& identity : stored) {
        ops::StatusResult result;
        transaction_(
            ops::UpdateImageOperation(identity, thumbnail, plugins, tags, regions, existingRegions,
                                      exchangeRegions, configured, taggersToRemove,
                                      {keptTaggers.begin(), keptTaggers.end()}, fullUpdate,
                                      featureTypes_, bitcodeMapperTypes_),
            result);
        if (!result.status()) {
          return _failed(error_handling::DATABASE_OPERATION_FAILED,
                         _text(texts::kUpdateStoreFailed) + result.description());
        }
      }

      FaceRegionMapping faces;
      if (matchFaceRegions) {
        faces = getOldNewFaceRegionMapping(target, oldFaceIds, exchangeRegions, regions,
                                           _faceTypesForMatching());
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
      for (ImageBase const& identity : stored) {
        ops::StatusResult result;
        transaction_(ops::SetAnalysisStatusOperation(identity, utility::ANALYSIS_STATUS_ANALYZED),
                     result);
        if (!result.status()) {
          return _failed(error_handling::DATABASE_OPERATION_FAILED,
                         _text(texts::kUpdateStatusFailed) + result.description());
        }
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
