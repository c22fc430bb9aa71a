// Reading stored regions back, for the region queries and every handler that
// works on stored regions.

#include "RegionRoutines.hpp"

#include <exception>
#include <set>

#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "QueryTexts.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/tessiv/engine/database/operations/GetImageRegionIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesPluginsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsByIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsOperation.hpp"
#include "qor/tessiv/engine/database/results/FileUriIdsResult.hpp"
#include "qor/tessiv/engine/database/results/IdsResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesPluginsResult.hpp"
#include "qor/tessiv/engine/database/results/RawRegionsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionsResult.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;
namespace segmentation = algorithms::segmentation;

using error_handling::TessivException;

namespace {

// The plug-ins that processed the one photo a plug-in query asked about: by
// its file URI, or, for a photo named only by custom id, those of the stored
// photo of that custom id.
ops::ImagesPluginsResult::PluginEntries const* _pluginsOf(ops::ImagesPluginsResult const& plugins,
                                                          RegisteredImage const& image) {
  // With a file URI the lookup is direct. Otherwise each (file URI, custom id) pair of the result
  // is scanned, and the first whose file URI has plug-in entries wins; nullptr when nothing
  // matches.
  auto const& byFileUri = plugins.imagesPlugins();
  if (image.hasFileUri()) {
    auto const found = byFileUri.find(image.fileUri());
    return found == byFileUri.end() ? nullptr : &found->second;
  }
  for (auto const& [fileUri, customId] : plugins.customIds()) {
    if (customId != image.customId()) continue;
    auto const found = byFileUri.find(fileUri);
    if (found != byFileUri.end()) return &found->second;
  }
  return nullptr;
}

// Gives every requested segmenter that processed the photo but has no entry
// an empty one.
void _addProcessedSegmenters(RegisteredImage const& image,
                             std::vector<std::string> const& segmenterTypes,
                             RegionsByImage& regions, EngineTransaction& transaction) {
  // Only segmenters with no entry yet are queried, so a photo whose regions already cover every
  // requested segmenter costs no extra read.
  auto const existing = regions.find(image);
  std::vector<std::string> missing;
  for (std::string const& segmenter : segmenterTypes) {
    if (existing == regions.end() || existing->second.count(segmenter) == 0) {
      missing.push_back(segmenter);
    }
  }
  if (missing.empty()) return;
  ops::ImagesPluginsResult plugins;
  runOrThrow(transaction, ops::GetImagesPluginsOperation({image}, missing), plugins,
             operationPrefix<ops::GetImagesPluginsOperation>(texts::kHandler));
  if (auto const* processed = _pluginsOf(plugins, image)) {
    // operator[] adds an empty region list for each reported plug-in, so "processed, no regions"
    // differs from "never processed", which has no key.
    for (auto const& [plugin, version] : *processed) regions[image][plugin];
  }
}

}  // namespace

messages::SharedRegion _deserializeImageRegion(unsigned int regionType,
                                               std::string const& regionText,
                                               std::string const& segmenterName,
                                               algorithms::misc::ImageWrapper* image) {
  auto const type = static_cast<segmentation::RegionType>(regionType);
  try {
    // Without a wrapper the region is rebuilt detached, with an empty segmenter name and
    // NO_REGION_INDEX as global index.
    if (image == nullptr) {
      return segmentation::deserializeImageRegion(type, regionText, std::string(), /*localIndex=*/0,
                                                  segmentation::NO_REGION_INDEX);
    }
    // The next global index is taken right before adding, so each rebuilt region gets its own slot
    // on the wrapper.
    int const globalIndex = image->getNextGlobalIndex();
    messages::SharedRegion region = segmentation::deserializeImageRegion(
        type, regionText, segmenterName, /*localIndex=*/0, globalIndex);
    image->addImageRegion(region);
    return region;
  } catch (std::exception const& e) {
    // Any standard exception raised while rebuilding or placing the region becomes
    // REGION_NOT_DESERIALIZABLE, with its message appended after the fixed text.
    throw TessivException(error_handling::REGION_NOT_DESERIALIZABLE,
                          std::string(texts::kRegionNotRebuilt) + e.what());
  }
}

RequestedImages::RequestedImages(std::vector<RegisteredImage> const& images) : images_(images) {
  // Each photo is indexed by custom id when it has one, else by file URI. emplace keeps the first
  // index, so a repeated key resolves to its earliest photo.
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (images[i].hasCustomId()) {
      byCustomId_.emplace(images[i].customId(), i);
    } else {
      byFileUri_.emplace(images[i].fileUri(), i);
    }
  }
}

RegisteredImage const* RequestedImages::find(std::string const& fileUri,
                                             unsigned long long customId) const {
  // A row can match both by custom id and by file URI, and then the earlier position wins. E.g.
  // with requested [A by URI u, B by custom id 7], a row with URI u and custom id 7 gives A, since
  // index 0 beats 1.
  auto const byId = byCustomId_.find(customId);
  auto const byUri = byFileUri_.find(fileUri);
  std::size_t first = images_.size();
  if (byId != byCustomId_.end()) first = byId->second;
  if (byUri != byFileUri_.end() && byUri->second < first) first = byUri->second;
  return first < images_.size() ? &images_[first] : nullptr;
}

RegionIdsByImage _getRegisteredImageRegionIds(std::vector<RegisteredImage> const& images,
                                              std::string const& segmenterType,
                                              EngineTransaction& transaction) {
  RegionIdsByImage ids;
  // An empty list reads the region ids of every photo in the store. They are grouped under photos
  // rebuilt from the file URI alone, in row order.
  if (images.empty()) {
    ops::FileUriIdsResult rows;
    runOrThrow(transaction, ops::GetImageRegionIdsOperation(segmenterType), rows,
               operationPrefix<ops::GetImageRegionIdsOperation>());
    for (auto const& [fileUri, regionId] : rows.elements()) {
      ids[RegisteredImage(fileUri)].push_back(regionId);
    }
    return ids;
  }
  for (RegisteredImage const& image : images) {
    ops::IdsResult rows;
    runOrThrow(transaction, ops::GetRegionIdsOperation(image, segmenterType), rows,
               operationPrefix<ops::GetRegionIdsOperation>());
    // emplace keeps the first read for a photo given twice; the ids follow row order.
    ids.emplace(image, rows.elements());
  }
  return ids;
}

RegionsByImage _getRegisteredRegions(std::vector<RegisteredImage> const& images,
                                     std::vector<std::string> const& annotations,
                                     std::vector<std::string> const& segmenterTypes,
                                     RegionTypes const& regionTypes, EngineTransaction& transaction,
                                     algorithms::misc::ImageWrapper* image) {
  // The operation reads every photo's regions for an empty list.
  if (images.empty()) return {};
  ops::RegionsResult rows;
  runOrThrow(transaction,
             ops::GetRegionsOperation(images, annotations, segmenterTypes, regionTypes), rows,
             operationPrefix<ops::GetRegionsOperation>(texts::kHandler));
  RegionsByImage regions;
  RequestedImages const requested(images);
  for (auto const& [fileUri, customId, regionId, segmenter, number, data, type] : rows.elements()) {
    RegisteredImage const* photo = requested.find(fileUri, customId);
    // Rows of photos that are not in the request are dropped.
    if (photo == nullptr) continue;
    regions[*photo][segmenter].emplace_back(regionId,
                                            _deserializeImageRegion(type, data, segmenter, image));
  }
  for (RegisteredImage const& photo : images) {
    // Runs after all rows are placed, so only segmenters still lacking an entry are asked about.
    _addProcessedSegmenters(photo, segmenterTypes, regions, transaction);
  }
  return regions;
}

RegionsOfImage _getRegisteredRegions(RegisteredImage const& registeredImage,
                                     std::vector<std::string> const& annotations,
                                     std::vector<std::string> const& segmenterTypes,
                                     RegionTypes const& regionTypes, EngineTransaction& transaction,
                                     algorithms::misc::ImageWrapper* image) {
  RegionsByImage regions =
      _getRegisteredRegions(std::vector<RegisteredImage>{registeredImage}, annotations,
                            segmenterTypes, regionTypes, transaction, image);
  auto found = regions.find(registeredImage);
  // A photo with no rows and no processed segmenters gives an empty result rather than an error.
  return found == regions.end() ? RegionsOfImage() : std::move(found->second);
}

RegionsById _getRegisteredRegionsByIds(std::vector<unsigned long long> const& regionIds,
                                       EngineTransaction& transaction) {
  ops::RawRegionsResult rows;
  runOrThrow(transaction, ops::GetRegionsByIdsOperation(regionIds), rows,
             operationPrefix<ops::GetRegionsByIdsOperation>());
  RegionsById regions;
  for (auto const& [regionId, data, type] : rows.elements()) {
    // Rebuilt without a wrapper; when an id repeats, the last row is kept.
    regions[regionId] = _deserializeImageRegion(type, data, std::string());
  }
  return regions;
}

unsigned long long _getRegionIdOfSingleRegionSegmenter(std::string const& segmenterType,
                                                       EngineTransaction& transaction) {
  ops::IdsResult ids;
  runOrThrow(transaction, ops::GetRegionIdsOperation(segmenterType), ids,
             operationPrefix<ops::GetRegionIdsOperation>());
  // Exactly one id must exist for the segmenter; zero or several fall through.
  // _checkHasRegisteredImages runs first, so its own error comes first when it throws; otherwise
  // the call ends with INVALID_ARGUMENT.
  if (ids.elements().size() == 1) return ids.elements().front();
  _checkHasRegisteredImages(/*analyzedOnly=*/true, transaction);
  throw TessivException(error_handling::INVALID_ARGUMENT, std::string(texts::kSegmenterInvalid));
}

}  // namespace qor::tessiv::engine
