/*
 * Works out recommended tags for registered photos. _selectRecommendationTaggers picks the
 * taggers, _requiredSegmenters maps each loaded one to the segmenters it needs, and
 * _checkImagesToTag validates the photos. StoredTags reads what is already stored for all photos
 * in two queries and one region lookup; addTo then files a photo's stored tags into its results
 * and strikes the covered plug-ins from a remaining set. _computeRecommendedTags runs the needed
 * segmenters and the selected taggers on the decoded photo, reusing stored regions where it can.
 * _storeRecommendedTags writes the plug-in versions, regions and tags back in one operation.
 */
#include "RecommendedTags.hpp"

#include <algorithm>
#include <utility>

#include "AnalysisTexts.hpp"
#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "PhotoLoading.hpp"
#include "PluginInfo.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"
#include "qor/tessiv/engine/database/operations/AddOrUpdateImageAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsWithConfidencesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesPluginsOperation.hpp"
#include "qor/tessiv/engine/database/results/ImagesPluginsResult.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using algorithms::misc::ImageWrapper;
using error_handling::TessivException;
using messages::GetRecommendedTagsRequest;

namespace {

// Whether a plug-in refused the photo as too small for it (it is skipped).
// The entry of the tagger for the region, created when there is none yet.
LocalizedTaggingResults& _entryFor(std::vector<LocalizedTaggingResults>& entries,
                                   messages::SharedRegion const& region,
                                   unsigned long long regionId) {
  // Linear search keeps one entry per region within a tagger's list; two stored rows of region 7
  // for one tagger end up in a single entry holding both results.
  for (LocalizedTaggingResults& entry : entries) {
    if (entry.regionId == regionId) return entry;
  }
  // A new entry takes the region's segmenter and starts empty; emplace_back returns the reference
  // to it.
  return entries.emplace_back(
      LocalizedTaggingResults{region->getSegmenter(), region, {}, regionId});
}

}  // namespace

// An empty request selects the names of every given tagger; otherwise each name must be a given
// tagger or equal fullSizeTagger, and repeated names collapse in the set.
std::set<std::string> _selectRecommendationTaggers(
    std::vector<std::string> const& requested,
    std::vector<std::shared_ptr<algorithms::tagging::Tagger>> const& taggers,
    std::string const& fullSizeTagger) {
  std::set<std::string> selected;
  if (requested.empty()) {
    for (auto const& tagger : taggers) selected.insert(tagger->getName());
    return selected;
  }
  for (std::string const& name : requested) {
    // The first unknown name throws TAGGER_TYPE_UNKNOWN with that name appended; later names are
    // not checked.
    if (name != fullSizeTagger && _findPlugin(taggers, name) == taggers.end()) {
      throw TessivException(error_handling::TAGGER_TYPE_UNKNOWN,
                            _text(texts::kTagsTaggerUnknown) + name);
    }
    selected.insert(name);
  }
  return selected;
}

// Only selected taggers present in the list get an entry, so a full-size tagger that is not in the
// list gets none.
RequiredSegmenters _requiredSegmenters(
    std::vector<std::shared_ptr<algorithms::tagging::Tagger>> const& taggers,
    std::set<std::string> const& selected, std::vector<std::string> const& loadedSegmenters) {
  RequiredSegmenters required;
  for (auto const& tagger : taggers) {
    if (selected.count(tagger->getName()) == 0) continue;
    // operator[] creates the entry before the loop, so a tagger that needs no segmenter still
    // appears, with an empty set.
    auto& segmenters = required[tagger->getName()];
    for (std::string const& segmenter : tagger->getSegmenterNames()) {
      // Any segmenter a tagger names that is not loaded throws SEGMENTER_TYPE_UNKNOWN.
      if (!_contains(loadedSegmenters, segmenter)) {
        throw TessivException(error_handling::SEGMENTER_TYPE_UNKNOWN,
                              _text(texts::kTagsSegmenterUnknown) + segmenter);
      }
      segmenters.insert(segmenter);
    }
  }
  return required;
}

// Checks run per photo in request order and the first failure throws: the photo needs a file URI,
// any replacement it has in imagesToAnalyze needs one too, and the photo must be registered under
// its file URI.
void _checkImagesToTag(GetRecommendedTagsRequest const& request, EngineTransaction& transaction) {
  for (RegisteredImage const& image : request.imagesToTag().registeredImages()) {
    if (!image.hasFileUri()) {
      throw TessivException(error_handling::INVALID_ARGUMENT, _text(texts::kTagsImageWithoutUri));
    }
    auto const replacement = request.imagesToAnalyze().find(image);
    if (replacement != request.imagesToAnalyze().end() && !replacement->second.hasFileUri()) {
      throw TessivException(error_handling::INVALID_ARGUMENT,
                            _text(texts::kTagsAnalyzedWithoutUri));
    }
    _checkImageRegistered(image, /*byFileUri=*/true, transaction);
  }
}

// Both queries cover all photos and selected taggers at once: which plug-ins processed each file
// URI, and the stored annotation rows.
StoredTags::StoredTags(std::vector<RegisteredImage> const& images,
                       std::set<std::string> const& taggers, EngineTransaction& transaction) {
  std::vector<std::string> const names(taggers.begin(), taggers.end());
  ops::ImagesPluginsResult plugins;
  run(transaction, typeid(GetRecommendedTagsRequest), ops::GetImagesPluginsOperation(images, names),
      plugins);
  for (auto const& [fileUri, entries] : plugins.imagesPlugins()) {
    // Versions are dropped; only plug-in names are used later.
    for (auto const& [plugin, version] : entries) pluginsByFileUri_[fileUri].insert(plugin);
  }
  ops::AnnotationsWithConfidencesResult stored;
  run(transaction, typeid(GetRecommendedTagsRequest),
      ops::GetAnnotationsWithConfidencesOperation(images, names), stored);
  // Rows are indexed by both custom id and file URI, so addTo can select them by whichever id the
  // photo is named by.
  rows_ = std::move(stored.elements());
  std::set<unsigned long long> regionIds;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    auto const& [imageId, fileUri, customId, regionId, results] = rows_[i];
    rowsByCustomId_[customId].push_back(i);
    rowsByFileUri_[fileUri].push_back(i);
    regionIds.insert(regionId);
  }
  // One lookup for every stored row; a missing region is reported when its
  // photo's turn comes, in row order.
  regions_ = _getRegisteredRegionsByIds({regionIds.begin(), regionIds.end()}, transaction);
}

void StoredTags::addTo(RegisteredImage const& image, TaggerResults& results,
                       std::set<std::string>& remaining) const {
  // A static empty list lets rows bind a reference when neither index has the photo.
  static std::vector<std::size_t> const none;
  auto const byCustomId = rowsByCustomId_.find(image.customId());
  auto const byFileUri = rowsByFileUri_.find(image.fileUri());
  // A photo with a custom id is looked up only by it, even when it also has a file URI.
  std::vector<std::size_t> const& rows =
      image.hasCustomId() ? (byCustomId == rowsByCustomId_.end() ? none : byCustomId->second)
                          : (byFileUri == rowsByFileUri_.end() ? none : byFileUri->second);
  for (std::size_t const row : rows) {
    auto const& [imageId, fileUri, customId, regionId, stored] = rows_[row];
    auto const region = regions_.find(regionId);
    // A stored row whose region the bulk lookup did not return throws INTERNAL_ERROR with that
    // region id.
    if (region == regions_.end()) {
      throw TessivException(error_handling::INTERNAL_ERROR,
                            _text(texts::kTagsRegionNotFound) + std::to_string(regionId));
    }
    for (TaggingResult const& result : stored) {
      _entryFor(results[result.tagger], region->second, regionId).taggingResults.push_back(result);
      remaining.erase(result.tagger);
    }
  }
  // Plug-ins that processed the file are found by file URI whatever the photo is named by.
  auto const processed = pluginsByFileUri_.find(image.fileUri());
  if (processed == pluginsByFileUri_.end()) return;
  for (std::string const& plugin : processed->second) {
    // operator[] gives a plug-in that processed the photo an entry even without stored tags, and
    // it leaves remaining.
    results[plugin];
    remaining.erase(plugin);
  }
}

TaggerResults _computeRecommendedTags(TaggingPlugins const& plugins, ImageBase const& file,
                                      RegisteredImage const* storedImage,
                                      std::set<std::string> const& taggers,
                                      std::set<std::string>& segmentersRun,
                                      EngineTransaction& transaction) {
  // The decoded photo is shared by every segmenter and tagger below.
  ImageWrapper photo(_loadPhoto(file, plugins.minimumPreviewSquarePixel));
  std::set<std::string> needed;
  for (std::string const& tagger : taggers) {
    auto const required = plugins.required.find(tagger);
    if (required != plugins.required.end())
      needed.insert(required->second.begin(), required->second.end());
  }
  RegionsOfImage stored;
  // Stored regions are fetched only for a registered photo and only when some segmenter is needed.
  if (storedImage != nullptr && !needed.empty()) {
    stored = _getRegisteredRegions(*storedImage, {}, {needed.begin(), needed.end()}, {},
                                   transaction, &photo);
  }
  std::unordered_map<int, unsigned long long> storedIds;
  // Segmenters are visited in plug-in order, and only those a selected tagger needs.
  for (auto const& segmenter : plugins.segmenters) {
    std::string const name = segmenter->getName();
    if (needed.count(name) == 0) continue;
    auto const found = stored.find(name);
    if (found != stored.end()) {
      // Maps each stored region's global index to its row id, so new tags attach to the existing
      // region; a segmenter with stored regions is not run again.
      for (auto const& [regionId, region] : found->second)
        storedIds[region->getGlobalIndex()] = regionId;
      continue;
    }
    try {
      segmenter->segment(photo);
      segmentersRun.insert(name);
    } catch (qor::error_handling::AlgorithmsException const& e) {
      // A segmenter that refuses the photo as too small is skipped and not added to segmentersRun;
      // any other failure propagates.
      if (!_isTooSmall(e)) throw;
    }
  }
  TaggerResults results;
  for (auto const& tagger : plugins.taggers) {
    if (taggers.count(tagger->getName()) == 0) continue;
    std::vector<ImageWrapper::RegionPointer> const regions = photo.getImageRegions();
    std::vector<algorithms::tagging::LocalizedAnnotationResult> annotated;
    try {
      annotated = tagger->annotate(photo);
    } catch (qor::error_handling::AlgorithmsException const& e) {
      if (!_isTooSmall(e)) throw;
      // A tagger that refuses the photo as too small gets no entry in results.
      continue;
    }
    // The entry is created before the regions are examined, so a tagger whose regions all came
    // back empty still appears with an empty list.
    auto& entries = results[tagger->getName()];
    for (auto const& [regionIndex, annotations] : annotated) {
      if (annotations.empty()) continue;
      auto const region = std::find_if(regions.begin(), regions.end(), [&](auto const& r) {
        return r->getGlobalIndex() == regionIndex;
      });
      // A region index the tagger returned but the photo does not list throws
      // REGION_NOT_RETURNABLE.
      if (region == regions.end()) {
        throw TessivException(error_handling::REGION_NOT_RETURNABLE,
                              _text(texts::kTagsRegionNotReturnable));
      }
      auto const id = storedIds.find(regionIndex);
      LocalizedTaggingResults& entry = entries.emplace_back(LocalizedTaggingResults{
          (*region)->getSegmenter(), *region, {}, id == storedIds.end() ? ~0ULL : id->second});
      for (auto const& [name, confidence] : annotations) {
        entry.taggingResults.emplace_back(name, confidence, tagger->getName());
      }
    }
  }
  // A selected full-size tagger gets an empty entry; it is not run here.
  if (taggers.count(plugins.fullSizeTagger) != 0) results[plugins.fullSizeTagger];
  _logLeftOutFaces(photo, file.fileUri());
  return results;
}

// The listed versions are every selected loaded tagger, the full-size tagger at version (0, 0)
// when it is selected, and only the segmenters run now.
void _storeRecommendedTags(TaggingPlugins const& plugins, RegisteredImage const& image,
                           std::set<std::string> const& selected, TaggerResults const& computed,
                           std::set<std::string> const& segmentersRun, bool removeExisting,
                           EngineTransaction& transaction) {
  ops::PluginVersionList infos;
  for (auto const& tagger : plugins.taggers) {
    if (selected.count(tagger->getName()) != 0) infos.push_back(_createPluginInfo(*tagger));
  }
  if (selected.count(plugins.fullSizeTagger) != 0) {
    infos.emplace_back(plugins.fullSizeTagger, std::pair<int, int>(0, 0));
  }
  for (auto const& segmenter : plugins.segmenters) {
    if (segmentersRun.count(segmenter->getName()) != 0)
      infos.push_back(_createPluginInfo(*segmenter));
  }
  ops::AddOrUpdateImageAnnotationsOperation::Regions regions;
  ops::RegionIdMap existing;
  ops::TaggingResultMap tags;
  for (auto const& [tagger, entries] : computed) {
    for (LocalizedTaggingResults const& entry : entries) {
      // Results are merged by region global index: the first region seen for a key stays, and the
      // tags of every tagger on that region join one list.
      int const key = entry.region->getGlobalIndex();
      regions.emplace(key, RegionInfo(entry.region));
      // All bits set marks a region found now, not stored yet.
      if (static_cast<long long>(entry.regionId) >= 0) existing.emplace(key, entry.regionId);
      auto& list = tags[key];
      list.insert(list.end(), entry.taggingResults.begin(), entry.taggingResults.end());
    }
  }
  ops::StatusResult stored;
  // removeExisting is passed through to the operation unchanged.
  run(transaction, typeid(GetRecommendedTagsRequest),
      ops::AddOrUpdateImageAnnotationsOperation(image, infos, regions, existing, tags,
                                                removeExisting),
      stored);
}

}  // namespace qor::tessiv::engine
