// Single pieces of analysis on request: the regions of an unregistered
// photo, descriptors of registered or unregistered photos, and a region the
// user drew on a registered photo.

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AnalysisTexts.hpp"
#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "PhotoLoading.hpp"
#include "PluginInfo.hpp"
#include "RegionDescriptors.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/AddRegionOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsOperation.hpp"
#include "qor/tessiv/engine/database/results/DescriptorResult.hpp"
#include "qor/tessiv/engine/database/results/RawRegionsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionsResult.hpp"
#include "qor/tessiv/engine/messages/replies/DescriptorsReply.hpp"
#include "qor/tessiv/engine/messages/replies/RawRegionsReply.hpp"
#include "qor/tessiv/engine/messages/replies/UnregisteredRegionsReply.hpp"
#include "qor/tessiv/engine/messages/requests/AddRegionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CalculateRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDescriptorsRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using algorithms::misc::ImageWrapper;
using error_handling::TessivException;
using messages::AddRegionRequest;
using messages::CalculateRegionsRequest;
using messages::GetDescriptorsRequest;
using utility::Configuration;

namespace {

// The smallest local index from 0 on that no stored region holds.
int _firstFreeLocalIndex(ops::RegionsResult const& stored) {
  // The set holds every local index already used by the stored regions. For example, indices 0, 1
  // and 3 give 2, and no stored regions give 0.
  std::set<int> taken;
  for (auto const& [fileUri, customId, regionId, segmenter, number, data, type] :
       stored.elements()) {
    taken.insert(number);
  }
  int free = 0;
  while (taken.count(free) != 0) ++free;
  return free;
}

// The face-identity descriptor of a region drawn on the photo at `fileUri`.
template <class Extractors>
std::vector<float> _drawnFaceDescriptor(Extractors const& extractors, std::string const& fileUri,
                                        AddRegionRequest::Region const& region) {
  // An empty extractor list and a missing face-identity extractor are reported with different
  // errors.
  if (extractors.empty()) {
    throw TessivException(error_handling::INTERNAL_ERROR, _text(texts::kNoExtractorsLoaded));
  }
  auto const extractor = _findPlugin(extractors, std::string(texts::kFaceIdentityExtractor));
  if (extractor == extractors.end()) {
    throw TessivException(error_handling::INTERNAL_ERROR, _text(texts::kFaceExtractorNotLoaded));
  }
  // The region is measured on the photo file at `fileUri`, loaded as an unregistered image.
  ImageWrapper photo(_loadPhoto(UnregisteredImage(fileUri)));
  // The drawn region is given key 0, with no segmenter. Exactly one descriptor, keyed 0, must come
  // back; anything else raises INTERNAL_ERROR.
  KeyedDescriptors const descriptors =
      _processImageRegions(photo, {{0, region}}, **extractor, /*segmenter=*/nullptr, std::nullopt);
  if (descriptors.size() != 1) {
    throw TessivException(error_handling::INTERNAL_ERROR,
                          _text(texts::kOneFeatureExpected) + std::to_string(descriptors.size()));
  }
  if (descriptors.begin()->first != 0) {
    throw TessivException(error_handling::INTERNAL_ERROR, _text(texts::kNoRegionDescriptor));
  }
  return descriptors.begin()->second;
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(CalculateRegionsRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<CalculateRegionsRequest>,
                [&]() -> Reply {
                  // Every requested type is checked before the photo is loaded, so one unknown
                  // type fails the request before any work is done.
                  for (std::string const& type : request.segmenterTypes()) {
                    if (!_contains(segmenterTypes_, type)) {
                      throw TessivException(error_handling::SEGMENTER_TYPE_UNKNOWN,
                                            _text(texts::kCalculateSegmenterUnknown) + type);
                    }
                  }
                  // An empty type list selects every loaded segmenter.
                  auto const selected = [&](std::string const& name) {
                    auto const& types = request.segmenterTypes();
                    return types.empty() || _contains(types, name);
                  };
                  ImageWrapper photo(_loadPhoto(request.unregisteredImage()));
                  messages::UnregisteredRegionsReply::UnregisteredRegions regions;
                  for (auto const& segmenter : segmenters_) {
                    if (!selected(segmenter->getName())) continue;
                    // Segmenting stores its regions in the photo wrapper, and they are read back
                    // under the segmenter's name. A later segmenter with the same name would
                    // replace the entry.
                    segmenter->segment(photo);
                    regions[segmenter->getName()] = photo.getImageRegions(segmenter->getName());
                  }
                  return std::make_unique<messages::UnregisteredRegionsReply>(std::move(regions));
                });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetDescriptorsRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetDescriptorsRequest>, [&]() -> Reply {
    auto const& registered = request.imagesToProcess().registeredImages();
    auto const& unregistered = request.imagesToProcess().unregisteredImages();
    // Registered photos need the database and unregistered ones need the loaded resources; each
    // check runs only if that list is non-empty.
    if (!registered.empty()) throwIfDatabaseDisabled();
    if (!unregistered.empty()) throwIfResourcesNotLoaded();
    std::vector<std::shared_ptr<algorithms::fe::FeatureExtractor>> selected;
    for (auto const& extractor : featureExtractors_) {
      auto const& types = request.featureTypes();
      // Without feature types, every loaded extractor is used.
      if (!request.hasFeatureTypes() || _contains(types, extractor->getName())) {
        selected.push_back(extractor);
      }
    }
    auto reply = std::make_unique<messages::DescriptorsReply>();
    for (RegisteredImage const& image : registered) {
      for (auto const& extractor : selected) {
        ops::DescriptorResult rows;
        // Each registered photo is paired with each chosen extractor, and the stored descriptors
        // are keyed by region id. If a region id repeats, its last row wins.
        run(transaction_, typeid(GetDescriptorsRequest),
            ops::GetDescriptorOperation(extractor->getName(), image.fileUri(), {}), rows);
        std::unordered_map<unsigned long long, std::vector<float>> descriptors;
        for (auto const& [regionId, values] : rows.elements()) descriptors[regionId] = values;
        reply->addRegisteredImageExtractorResultAssignment(
            {image.fileUri(), extractor->getName(), std::move(descriptors)});
      }
    }
    for (UnregisteredImage const& image : unregistered) {
      ImageWrapper photo(_loadPhoto(image));
      // All segmenters run, not a selection, so the regions exist before the extractors compute on
      // the photo.
      for (auto const& segmenter : segmenters_) segmenter->segment(photo);
      for (auto const& extractor : selected) {
        std::unordered_map<int, std::vector<float>> descriptors;
        // Results are keyed by region index; a repeated index keeps the last descriptor.
        for (auto const& result : extractor->compute(photo)) {
          descriptors[result.regionIndex] = result.descriptor.values;
        }
        reply->addUnregisteredImageExtractorResultAssignment(
            {image.fileUri(), extractor->getName(), std::move(descriptors)});
      }
    }
    return reply;
  });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(AddRegionRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<AddRegionRequest>, [&]() -> Reply {
    RegisteredImage const& image = request.registeredImage();
    AddRegionRequest::Region const region = request.region();
    RegionInfo const drawn(region);
    // A face descriptor is computed only when a photo to analyse is given and the drawn region
    // comes from the configured face segmenter.
    bool const describeFace =
        !request.imageToAnalyze().empty() &&
        drawn.segmenterType() == Configuration::instance().faceRegionSegmenter();
    // For face regions the resources are checked before any database access.
    if (describeFace) throwIfResourcesNotLoaded();
    _checkImageRegistered(image, /*byFileUri=*/false, transaction_);
    ops::RegionsResult stored;
    // Only regions of the drawn segmenter type are fetched, so the free index is chosen within
    // that segmenter.
    run(transaction_, typeid(AddRegionRequest),
        ops::GetRegionsOperation({image}, {}, {drawn.segmenterType()}, {}), stored);
    // The drawn region's local index is replaced by the first free one; its segmenter type, region
    // type and data are kept.
    RegionInfo const info(drawn.segmenterType(), drawn.regionType(), _firstFreeLocalIndex(stored),
                          drawn.regionData());
    ops::RawRegionsResult added;
    if (describeFace) {
      // The descriptor is computed from the imageToAnalyze file, not from the registered photo's
      // own URI.
      std::vector<float> const descriptor =
          _drawnFaceDescriptor(featureExtractors_, request.imageToAnalyze(), region);
      run(transaction_, typeid(AddRegionRequest),
          ops::AddRegionOperation(image, info, _text(texts::kFaceIdentityExtractor), descriptor),
          added);
    } else {
      run(transaction_, typeid(AddRegionRequest), ops::AddRegionOperation(image, info), added);
    }
    // Adding one region must return exactly one row; any other count raises INTERNAL_ERROR.
    if (added.elements().size() != 1) {
      throw TessivException(error_handling::INTERNAL_ERROR,
                            texts::addRegionRowCount(added.elements().size()));
    }
    // Only the new region id is used. The reply pairs it with the region as sent in the request,
    // not with the renumbered info.
    auto const& [regionId, data, type] = added.elements().front();
    return std::make_unique<messages::RawRegionsReply>(
        messages::RawRegionsReply::Regions{{regionId, region}});
  });
}

template auto RequestHandler<EngineTransaction>::handle(CalculateRegionsRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetDescriptorsRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(AddRegionRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
