// Photos similar to example photos (registered, given by file) or to a given
// descriptor, compared on the one region of a single-region segmenter.

#include <algorithm>
#include <future>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../ImageChecks.hpp"
#include "../PhotoLoading.hpp"
#include "../PluginInfo.hpp"
#include "../QueryTexts.hpp"
#include "../RegionRoutines.hpp"
#include "../SearchConvention.hpp"
#include "../SearchRoutines.hpp"
#include "../SearchTexts.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/CheckTableExistenceOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionIdsOperation.hpp"
#include "qor/tessiv/engine/database/results/DescriptorResult.hpp"
#include "qor/tessiv/engine/database/results/ExistenceResult.hpp"
#include "qor/tessiv/engine/database/results/IdsResult.hpp"
#include "qor/tessiv/engine/messages/replies/CountReply.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using algorithms::misc::ImageWrapper;
using error_handling::TessivException;
using messages::GetSimilarImagesRequest;
using utility::Configuration;

namespace {

std::string _quoted(std::string const& text) { return "\"" + text + "\""; }

}  // namespace

template <class Transaction>
std::vector<std::string> RequestHandler<Transaction>::_selectFeatureTypes(
    std::vector<std::string> const& requested) const {
  std::vector<std::string> selected;
  for (std::string const& loaded : featureTypes_) {
    if (_contains(requested, loaded)) selected.push_back(loaded);
  }
  if (selected.size() != requested.size()) {
    for (std::string const& type : requested) {
      if (!_contains(selected, type)) {
        throw TessivException(error_handling::UNEXPECTED_DESCRIPTOR_COUNT,
                              _text(texts::kFeatureTypeUnknown) + type);
      }
    }
  }
  return selected.empty() ? featureTypes_ : selected;
}

template <class Transaction>
std::set<std::string> RequestHandler<Transaction>::_neededSegmenters(
    std::string const& compared, std::vector<std::string> const& featureTypes) const {
  auto const isLoaded = [this](std::string const& type) {
    return _contains(segmenterTypes_, type);
  };
  if (!isLoaded(compared)) {
    throw TessivException(error_handling::SEGMENTER_TYPE_UNKNOWN,
                          _text(texts::kSegmenterTypeUnknown) + compared);
  }
  std::set<std::string> needed;
  for (auto const& extractor : featureExtractors_) {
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

template <class Transaction>
void RequestHandler<Transaction>::_addRegisteredExample(
    RetrievalSession& session, RegisteredImage const& image, std::string const& segmenterType,
    unsigned long long regionId, std::vector<std::string>& featureTypes, bool useBitcodes) {
  ops::IdsResult ids;
  runOrThrow(ops::GetRegionIdsOperation(image, segmenterType), ids, "GetRegionIdsOperation: ");
  if (ids.elements().empty()) {
    _checkImageRegistered(image, /*byFileUri=*/false, transaction_);
    throw TessivException(
        error_handling::REGION_MISSING,
        _text(texts::kImage) + _quoted(image.fileUri()) + _text(texts::kNoRegionsOfSegmenter));
  }
  if (ids.elements().size() > 1) {
    throw TessivException(error_handling::INVALID_ARGUMENT, _text(texts::kSegmenterInvalid));
  }
  if (ids.elements().front() != regionId) {
    throw TessivException(error_handling::REGION_NOT_RETURNABLE,
                          _text(texts::kRegionOfImage) + _quoted(image.fileUri()) +
                              _text(texts::kRegionDoesNotMatch));
  }
  auto const missing = [&] {
    _checkImageAnalyzed(image, /*eachIdentifier=*/false, transaction_);
    return TessivException(error_handling::REGION_FEATURES_MISSING,
                           _text(texts::kExampleWithoutFeatures));
  };
  DescriptionRecord<RegisteredImage> record(image);
  for (std::string& featureType : featureTypes) {
    ops::DescriptorResult rows;
    if (image.hasCustomId()) {
      transaction_(ops::GetDescriptorOperation(featureType, image.customId(), {regionId}, true),
                   rows);
    } else {
      transaction_(ops::GetDescriptorOperation(featureType, image.fileUri(), {regionId}), rows);
    }
    if (!rows.status()) {
      ops::ExistenceResult table;
      runOrThrow(ops::CheckTableExistenceOperation(featureType +
                                                   (useBitcodes ? "_bitcodes" : "_descriptors")),
                 table, "CheckTableExistenceOperation: ");
      if (table.exists()) {
        throw TessivException(error_handling::DATABASE_OPERATION_FAILED,
                              "GetDescriptorOperation: " + rows.description());
      }
      throw missing();
    }
    if (rows.elements().size() != 1 || rows.elements().front().second.empty()) throw missing();
    record.push_back({featureType, rows.elements().front().second});
  }
  session.addPositiveExampleImageDescription(std::move(record));
}

template <class Transaction>
void RequestHandler<Transaction>::_addUnregisteredExample(
    RetrievalSession& session, UnregisteredImage const& image, std::string const& segmenterType,
    std::set<std::string> const& neededSegmenters, std::vector<std::string>& featureTypes) {
  ImageWrapper photo(_loadPhoto(image));
  for (auto const& segmenter : segmenters_) {
    if (neededSegmenters.count(segmenter->getName()) != 0) segmenter->segment(photo);
  }
  auto const regions = photo.getImageRegions(segmenterType);
  if (regions.size() != 1) {
    throw TessivException(error_handling::INVALID_ARGUMENT, _text(texts::kSegmenterInvalid));
  }
  int const index = regions.front()->getGlobalIndex();
  DescriptionRecord<UnregisteredImage> record(image);
  for (std::string& featureType : featureTypes) {
    auto const extractor = _findPlugin(featureExtractors_, featureType);
    if (extractor == featureExtractors_.end()) continue;
    // One extractor at a time, each on a thread of its own, as plug-ins may
    // keep per-thread state.
    auto const results =
        std::async(std::launch::async, [&] { return (*extractor)->compute(photo); }).get();
    for (auto const& result : results) {
      if (result.regionIndex == index) {
        record.push_back({featureType, result.descriptor.values});
        break;
      }
    }
  }
  session.addPositiveExampleImageDescription(std::move(record));
}

template <class Transaction>
void RequestHandler<Transaction>::_setSearchOptions(RetrievalSession& session, bool getCount,
                                                    unsigned int limit, bool getThumbnail,
                                                    bool useBitcodes,
                                                    std::shared_ptr<AnnotationTerm> annotations,
                                                    std::deque<unsigned long long> searchImages) {
  if (getCount) {
    session.setGetCount(true);
  } else {
    session.setLimit(limit);
    session.setGetThumbnail(getThumbnail);
  }
  session.setFeaturesThresholds(featureThresholds_);
  session.setUseBitcodes(useBitcodes);
  if (Configuration::instance().bitcodesEnabled()) session.setBitcodeMapper(&bitcodeMappers_);
  if (annotations) session.setAnnotations(std::move(annotations));
  if (!searchImages.empty()) session.setSearchImagesCustomId(std::move(searchImages));
}

template <class Transaction>
auto RequestHandler<Transaction>::_replyOfSession(RetrievalSession const& session, bool getCount,
                                                  std::string const& countedType,
                                                  unsigned int limit, bool getThumbnail,
                                                  bool getCustomId) -> Reply {
  if (getCount) {
    auto const count = session.counts().find(countedType);
    if (countedType.empty() || count == session.counts().end()) {
      throw TessivException(error_handling::UNSPECIFIED_ERROR, _text(texts::kCountNotRetrieved));
    }
    return std::make_unique<messages::CountReply>(count->second);
  }
  CustomIdsByFileUri customIds;
  if (getCustomId) {
    for (auto const& [featureType, result] : session.retrievalResults()) {
      for (auto const& row : result.elements())
        customIds.emplace(std::get<2>(row), std::get<3>(row));
    }
  }
  return _composeImagesReply(ops::RetrievalResult(), session.retrievalResults(), limit,
                             getThumbnail, customIds);
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetSimilarImagesRequest const& request) -> Reply {
  return answerSearch<GetSimilarImagesRequest>([&]() -> Reply {
    std::shared_ptr<RetrievalSession> const session = retrievalSessionManager_.newSession();
    SessionEnd const end(*session);
    std::vector<std::string> const requested =
        request.hasFeatureTypes() ? request.featureTypes() : std::vector<std::string>();
    if (request.getCount() && requested.size() > 1) {
      throw TessivException(error_handling::INVALID_ARGUMENT,
                            _text(texts::kCountOfSeveralFeatures));
    }
    _checkHasRegisteredImages(/*analyzedOnly=*/true, transaction_);
    std::vector<std::string> selected = _selectFeatureTypes(requested);
    std::string const& segmenterType = request.segmenterTypeToGetSimilarImagesFor();
    std::set<std::string> const needed = _neededSegmenters(segmenterType, selected);
    unsigned long long const regionId =
        _getRegionIdOfSingleRegionSegmenter(segmenterType, transaction_);
    session->setRegionId(regionId);
    ExampleImageList const& examples = request.positiveExampleImages();
    for (RegisteredImage const& image : examples.registeredImages()) {
      _addRegisteredExample(*session, image, segmenterType, regionId, selected,
                            request.useBitcodes());
    }
    for (UnregisteredImage const& image : examples.unregisteredImages()) {
      _addUnregisteredExample(*session, image, segmenterType, needed, selected);
    }
    if (!request.positiveExampleFeatureData().empty()) {
      if (selected.size() != 1) {
        throw TessivException(error_handling::INVALID_ARGUMENT,
                              _text(texts::kFeatureDataOfSeveralTypes));
      }
      session->addPositiveExampleImageDescription(DescriptionRecord<UnregisteredImage>(
          UnregisteredImage(""), {{selected.front(), request.positiveExampleFeatureData()}}));
    }
    _setSearchOptions(
        *session, request.getCount(), request.limit(), request.getThumbnail(),
        request.useBitcodes(), request.annotations(),
        request.hasSearchImages() ? request.searchImages() : std::deque<unsigned long long>());
    if (request.hasDistanceLimits()) session->setDistanceLimits(request.distanceLimits());
    session->start(retrievalSessionManager_.transaction());
    return _replyOfSession(*session, request.getCount(),
                           requested.empty() ? std::string() : requested.front(), request.limit(),
                           request.getThumbnail(), request.getCustomId());
  });
}

// The pieces the other searches share, then the handler.
template std::vector<std::string> RequestHandler<EngineTransaction>::_selectFeatureTypes(
    std::vector<std::string> const&) const;
template std::set<std::string> RequestHandler<EngineTransaction>::_neededSegmenters(
    std::string const&, std::vector<std::string> const&) const;
template void RequestHandler<EngineTransaction>::_addRegisteredExample(
    RetrievalSession&, RegisteredImage const&, std::string const&, unsigned long long,
    std::vector<std::string>&, bool);
template void RequestHandler<EngineTransaction>::_addUnregisteredExample(
    RetrievalSession&, UnregisteredImage const&, std::string const&, std::set<std::string> const&,
    std::vector<std::string>&);
template void RequestHandler<EngineTransaction>::_setSearchOptions(RetrievalSession&, bool,
                                                                   unsigned int, bool, bool,
                                                                   std::shared_ptr<AnnotationTerm>,
                                                                   std::deque<unsigned long long>);
template auto RequestHandler<EngineTransaction>::_replyOfSession(RetrievalSession const&, bool,
                                                                 std::string const&, unsigned int,
                                                                 bool, bool) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetSimilarImagesRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
