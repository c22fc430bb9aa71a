// Photos similar to example photos (registered, given by file) or to a given
// descriptor, compared on the one region of a single-region segmenter.

#include <algorithm>
#include <future>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ImageChecks.hpp"
#include "PhotoLoading.hpp"
#include "PluginInfo.hpp"
#include "QueryTexts.hpp"
#include "RegionRoutines.hpp"
#include "SearchConvention.hpp"
#include "SearchRoutines.hpp"
#include "SearchTexts.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/CheckTableExistenceOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionIdsOperation.hpp"
#include "qor/tessiv/engine/database/results/DescriptorResult.hpp"
#include "qor/tessiv/engine/database/results/ExistenceResult.hpp"
#include "qor/tessiv/engine/database/results/IdsResult.hpp"
#include "qor/tessiv/engine/database/utility/PluginTables.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarImagesRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using algorithms::misc::ImageWrapper;
using error_handling::TessivException;
using messages::GetSimilarImagesRequest;
using utility::Configuration;

namespace {

// The loaded feature types (load order) a search names, all when it names
// none; 105 for one not loaded.
std::vector<std::string> _selectFeatureTypes(std::vector<std::string> const& loadedTypes,
                                             std::vector<std::string> const& requested) {
  // The selection follows the loaded order, not the request's: with A, B, C loaded and C, A
  // requested, the result is A, C.
  std::vector<std::string> selected;
  for (std::string const& loaded : loadedTypes) {
    if (_contains(requested, loaded)) selected.push_back(loaded);
  }
  // When fewer types were selected than named, at least one named type is not loaded, and it is
  // reported by name; a type named twice passes this loop and appears only once in the result.
  if (selected.size() != requested.size()) {
    for (std::string const& type : requested) {
      if (!_contains(selected, type)) {
        throw TessivException(error_handling::UNEXPECTED_DESCRIPTOR_COUNT,
                              _text(texts::kFeatureTypeUnknown) + type);
      }
    }
  }
  // An empty request selects nothing, so every loaded type is searched.
  return selected.empty() ? loadedTypes : selected;
}

// The segmenters the loaded extractors of `featureTypes` describe; 122 when
// one of them, or the compared segmenter, is not among `segmenterTypes`.
std::set<std::string> _neededSegmenters(std::vector<std::string> const& segmenterTypes,
                                        Handler::FeatureExtractors const& extractors,
                                        std::string const& compared,
                                        std::vector<std::string> const& featureTypes) {
  auto const isLoaded = [&segmenterTypes](std::string const& type) {
    return _contains(segmenterTypes, type);
  };
  // The compared segmenter is checked first, even if no selected extractor describes its regions.
  if (!isLoaded(compared)) {
    throw TessivException(error_handling::SEGMENTER_TYPE_UNKNOWN,
                          _text(texts::kSegmenterTypeUnknown) + compared);
  }
  std::set<std::string> needed;
  // Only extractors of the selected feature types add segmenters; the set collapses a segmenter
  // shared by several of them into one entry.
  for (auto const& extractor : extractors) {
    if (!_contains(featureTypes, extractor->getName())) continue;
    for (std::string const& type : extractor->getSegmenterNames()) {
      if (!isLoaded(type)) {
        throw TessivException(error_handling::SEGMENTER_TYPE_UNKNOWN,
                              _text(texts::kSegmenterTypeUnknown) + type);
      }
      needed.insert(type);
    }
  }
  return needed;
}

// The stored descriptors of a registered example on the compared region:
// 123, 100, 125, 114 and 203 as the similar-images search answers.
void _addRegisteredExample(EngineTransaction& transaction, RetrievalSession& session,
                           RegisteredImage const& image, std::string const& segmenterType,
                           unsigned long long regionId, std::vector<std::string>& featureTypes) {
  ops::IdsResult ids;
  runOrThrow(transaction, ops::GetRegionIdsOperation(image, segmenterType), ids,
             "GetRegionIdsOperation: ");
  // With no region, the registration check runs first, so a photo that is not registered is
  // reported as such rather than as lacking a region.
  if (ids.elements().empty()) {
    _checkImageRegistered(image, /*byFileUri=*/false, transaction);
    throw TessivException(error_handling::REGION_MISSING,
                          texts::noRegionsOfSegmenter(image.fileUri()));
  }
  // A single-region segmenter must give exactly one region per photo; more than one means the
  // named segmenter is not of that kind.
  if (ids.elements().size() > 1) {
    throw TessivException(error_handling::INVALID_ARGUMENT, _text(texts::kSegmenterInvalid));
  }
  // The photo's one region must be the region id the session compares on, which the caller reads
  // once for the segmenter.
  if (ids.elements().front() != regionId) {
    throw TessivException(error_handling::REGION_NOT_RETURNABLE,
                          texts::regionDoesNotMatch(image.fileUri()));
  }
  // Checked lazily so that a photo not yet analysed is reported as unanalysed before the missing
  // features error is built and thrown by the caller.
  auto const missing = [&] {
    _checkImageAnalyzed(image, /*eachIdentifier=*/false, transaction);
    return TessivException(error_handling::REGION_FEATURES_MISSING,
                           _text(texts::kExampleWithoutFeatures));
  };
  DescriptionRecord<RegisteredImage> record(image);
  for (std::string& featureType : featureTypes) {
    ops::DescriptorResult rows;
    // A photo given by custom id is looked up by that id, any other by its file URI.
    if (image.hasCustomId()) {
      transaction(ops::GetDescriptorOperation(featureType, image.customId(), {regionId},
                                              /*hasCustomId=*/true),
                  rows);
    } else {
      transaction(ops::GetDescriptorOperation(featureType, image.fileUri(), {regionId}), rows);
    }
    // A failed read is told apart: if the descriptor table exists the database itself failed;
    // otherwise the feature was never stored for this photo.
    if (!rows.status()) {
      // The read above is of the descriptor table, codes searched or not: a
      // feature has no code table of its own name.
      ops::ExistenceResult table;
      runOrThrow(transaction,
                 ops::CheckTableExistenceOperation(
                     utility::pluginTableName(featureType, utility::PluginTableKind::descriptors)),
                 table, "CheckTableExistenceOperation: ");
      if (table.exists()) {
        throw TessivException(error_handling::DATABASE_OPERATION_FAILED,
                              "GetDescriptorOperation: " + rows.description());
      }
      throw missing();
    }
    // Exactly one row with a non-empty descriptor is required for the single region asked for;
    // zero rows, extra rows or an empty vector all count as missing features.
    if (rows.elements().size() != 1 || rows.elements().front().second.empty()) throw missing();
    record.push_back({featureType, rows.elements().front().second});
  }
  // The record reaches the session only after every selected feature type was found, so a failing
  // example adds nothing.
  session.addPositiveExampleImageDescription(std::move(record));
}

// The descriptors of an example photo decoded and analysed on the spot by
// the loaded plug-ins; a feature type without a descriptor for the compared
// region is left out.
void _addUnregisteredExample(Handler::Segmenters const& segmenters,
                             Handler::FeatureExtractors const& extractors,
                             RetrievalSession& session, UnregisteredImage const& image,
                             std::string const& segmenterType,
                             std::set<std::string> const& neededSegmenters,
                             std::vector<std::string>& featureTypes) {
  ImageWrapper photo(_loadPhoto(image));
  for (auto const& segmenter : segmenters) {
    // Only the segmenters some selected extractor needs are run on the loaded photo; the others
    // are skipped.
    if (neededSegmenters.count(segmenter->getName()) != 0) segmenter->segment(photo);
  }
  auto const regions = photo.getImageRegions(segmenterType);
  // The compared segmenter must have produced exactly one region on this photo, the same rule the
  // registered examples follow.
  if (regions.size() != 1) {
    throw TessivException(error_handling::INVALID_ARGUMENT, _text(texts::kSegmenterInvalid));
  }
  // The region's global index is what extractor results carry, so it picks this region's
  // descriptor out of each result list below.
  int const index = regions.front()->getGlobalIndex();
  DescriptionRecord<UnregisteredImage> record(image);
  for (std::string& featureType : featureTypes) {
    auto const extractor = _findPlugin(extractors, featureType);
    // A selected type with no loaded extractor is skipped instead of failing.
    if (extractor == extractors.end()) continue;
    // One extractor at a time, each on a thread of its own, as plug-ins may
    // keep per-thread state.
    auto const results =
        std::async(std::launch::async, [&] { return (*extractor)->compute(photo); }).get();
    // The first result for the compared region wins; if none matches, this feature type is simply
    // absent from the record.
    for (auto const& result : results) {
      if (result.regionIndex == index) {
        record.push_back({featureType, result.descriptor.values});
        break;
      }
    }
  }
  session.addPositiveExampleImageDescription(std::move(record));
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetSimilarImagesRequest const& request) -> Reply {
  return answerSearch(
      *this, sharedHold(gate_, mutex_), kGuardsOf<GetSimilarImagesRequest>,
      requestPrefix<GetSimilarImagesRequest>(), /*prefixEveryFailure=*/false, [&]() -> Reply {
        std::shared_ptr<RetrievalSession> const session = retrievalSessionManager_.newSession();
        SessionEnd const end(*session);
        std::vector<std::string> const requested =
            request.hasFeatureTypes() ? request.featureTypes() : std::vector<std::string>();
        // A count is answered for one feature type only, so naming several with a count is
        // rejected before any work is done.
        if (request.getCount() && requested.size() > 1) {
          throw TessivException(error_handling::INVALID_ARGUMENT,
                                _text(texts::kCountOfSeveralFeatures));
        }
        _checkHasRegisteredImages(/*analyzedOnly=*/true, transaction_);
        std::vector<std::string> selected = _selectFeatureTypes(featureTypes_, requested);
        std::string const& segmenterType = request.segmenterTypeToGetSimilarImagesFor();
        std::set<std::string> const needed =
            _neededSegmenters(segmenterTypes_, featureExtractors_, segmenterType, selected);
        // The one region id of the single-region segmenter is read once and used to check every
        // registered example.
        unsigned long long const regionId =
            _getRegionIdOfSingleRegionSegmenter(segmenterType, transaction_);
        session->setRegionId(regionId);
        ExampleImageList const& examples = request.positiveExampleImages();
        // Registered examples are added before unregistered ones, and the given descriptor, if
        // any, comes last.
        for (RegisteredImage const& image : examples.registeredImages()) {
          _addRegisteredExample(transaction_, *session, image, segmenterType, regionId, selected);
        }
        for (UnregisteredImage const& image : examples.unregisteredImages()) {
          _addUnregisteredExample(segmenters_, featureExtractors_, *session, image, segmenterType,
                                  needed, selected);
        }
        if (!request.positiveExampleFeatureData().empty()) {
          // A raw descriptor belongs to one feature type, so it is accepted only when exactly one
          // type is selected; it is recorded under an unregistered photo with an empty file URI.
          if (selected.size() != 1) {
            throw TessivException(error_handling::INVALID_ARGUMENT,
                                  _text(texts::kFeatureDataOfSeveralTypes));
          }
          session->addPositiveExampleImageDescription(DescriptionRecord<UnregisteredImage>(
              UnregisteredImage(/*fileUri=*/""),
              {{selected.front(), request.positiveExampleFeatureData()}}));
        }
        // Without searched photos an empty deque is passed.
        _setSearchOptions(
            *session, request.getCount(), request.limit(), request.getThumbnail(),
            request.useBitcodes(), featureThresholds_, bitcodeMappers_, request.annotations(),
            request.hasSearchImages() ? request.searchImages() : std::deque<unsigned long long>());
        // Distance limits are set only when the request carries them.
        if (request.hasDistanceLimits()) session->setDistanceLimits(request.distanceLimits());
        // The search runs on the session manager's own transaction, not the handler's.
        session->start(retrievalSessionManager_.transaction());
        // The reply is labelled with the first requested feature type, or an empty name when the
        // request named none.
        return _replyOfSession(*session, request.getCount(),
                               requested.empty() ? std::string() : requested.front(),
                               request.limit(), request.getThumbnail(), request.getCustomId());
      });
}

// Explicit instantiation for the engine's transaction type.
template auto RequestHandler<EngineTransaction>::handle(GetSimilarImagesRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
