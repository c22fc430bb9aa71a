#pragma once

// The working pieces of recommended tags: choosing the taggers and the
// segmenters they need, reading what earlier runs stored, tagging one photo
// on one image wrapper, and storing the new tags.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "RegionRoutines.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/tessiv/engine/ImageTaggingResultAssignment.hpp"
#include "qor/tessiv/engine/core/EngineTransaction.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsWithConfidencesResult.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"

namespace qor::tessiv::engine {

// Tagger name -> the regions it tagged (present and empty: it processed the
// photo and found nothing).
using TaggerResults = decltype(ImageTaggingResultAssignment::taggerResults);
// Tagger name -> the segmenters whose regions it needs.
using RequiredSegmenters = std::map<std::string, std::set<std::string>>;

// The loaded plug-ins one request works with (load order) and what it chose.
struct TaggingPlugins {
  std::vector<std::shared_ptr<algorithms::segmentation::Segmenter>> const& segmenters;
  std::vector<std::shared_ptr<algorithms::tagging::Tagger>> const& taggers;
  RequiredSegmenters const& required;
  std::string const& fullSizeTagger;
  std::optional<std::uint32_t> minimumPreviewSquarePixel;
};

// Every loaded recommendation tagger when `requested` is empty (the
// full-size marker then not); else each requested name, which must be the
// full-size marker or a loaded recommendation tagger (129).
std::set<std::string> _selectRecommendationTaggers(
    std::vector<std::string> const& requested,
    std::vector<std::shared_ptr<algorithms::tagging::Tagger>> const& taggers,
    std::string const& fullSizeTagger);

// The segmenters each selected tagger needs; 122 for one that is not loaded.
RequiredSegmenters _requiredSegmenters(
    std::vector<std::shared_ptr<algorithms::tagging::Tagger>> const& taggers,
    std::set<std::string> const& selected, std::vector<std::string> const& loadedSegmenters);

// Each registered photo must carry a file URI, as must its replacement file,
// and be registered under it: 100, 106.
void _checkImagesToTag(messages::GetRecommendedTagsRequest const& request,
                       EngineTransaction& transaction);

// The tags stored for the registered photos of one request, read once: the
// plug-ins that processed each photo, the stored tags of the selected
// taggers, and the regions behind all of them in one lookup.
class StoredTags {
 public:
  // Nothing stored.
  StoredTags() = default;
  // 203 "RequestHandler: GetRecommendedTagsRequest: <Operation>: ...", 124.
  StoredTags(std::vector<RegisteredImage> const& images, std::set<std::string> const& taggers,
             EngineTransaction& transaction);

  // Adds the photo's stored tags (rows of its custom id when it has one,
  // else of its file URI, in row order) and an empty entry for each selected
  // plug-in that processed it without tags; takes those taggers out of
  // `remaining`. 2 "... Registered region not found: <id>" for the first row
  // whose region is gone.
  void addTo(RegisteredImage const& image, TaggerResults& results,
             std::set<std::string>& remaining) const;

 private:
  using Row = database::operations::AnnotationsWithConfidencesResult::ElementType;
  std::vector<Row> rows_;
  std::unordered_map<unsigned long long, std::vector<std::size_t>> rowsByCustomId_;
  std::unordered_map<std::string, std::vector<std::size_t>> rowsByFileUri_;
  std::map<std::string, std::set<std::string>> pluginsByFileUri_;
  RegionsById regions_;
};

// Tags `file` with the loaded recommendation taggers named in `taggers`, on
// one wrapper: each needed segmenter runs once, unless `storedImage` has its
// regions stored, which are placed instead and answered with their ids (new
// regions carry all bits set). A plug-in refusing the photo as too small is
// skipped (a tagger then has no entry). Records the segmenters that ran.
// The loader's errors, 125 for a tag on a region the wrapper does not hold,
// plug-in errors.
TaggerResults _computeRecommendedTags(TaggingPlugins const& plugins, ImageBase const& file,
                                      RegisteredImage const* storedImage,
                                      std::set<std::string> const& taggers,
                                      std::set<std::string>& segmentersRun,
                                      EngineTransaction& transaction);

// Stores the new tags of the photo with the plug-in infos of the selected
// taggers, the full-size marker when selected and the segmenters that ran;
// with `removeExisting` the taggers' earlier tags go (the user's stay). 203.
void _storeRecommendedTags(TaggingPlugins const& plugins, RegisteredImage const& image,
                           std::set<std::string> const& selected, TaggerResults const& computed,
                           std::set<std::string> const& segmentersRun, bool removeExisting,
                           EngineTransaction& transaction);

}  // namespace qor::tessiv::engine
