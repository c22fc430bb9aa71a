// Photos sorted by how strongly their whole photo (and one further region
// each, when named) carries given annotations, the confidences rescaled over
// the photos of the request.

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "HandlerConvention.hpp"
#include "QueryTexts.hpp"
#include "RegionRoutines.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsWithConfidencesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUrisByIdsOperation.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsWithConfidencesResult.hpp"
#include "qor/tessiv/engine/database/results/FileUrisByIdsResult.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/ImageSortingRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using messages::ImageSortingRequest;
using utility::Configuration;

template <class Transaction>
auto RequestHandler<Transaction>::handle(ImageSortingRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<ImageSortingRequest>, [&]() -> Reply {
    // This is the id of the single region produced by the whole-image segmenter. Rows for this
    // region count for every photo.
    unsigned long long const wholePhoto =
        _getRegionIdOfSingleRegionSegmenter(std::string(texts::kWholeImageSegmenter), transaction_);
    // The ids are custom ids, which is why the URI lookup passes useCustomIds true and the results
    // below are keyed by custom id.
    std::vector<unsigned long long> const& ids = request.registeredImageCustomIds();
    ops::FileUrisByIdsResult uris;
    run(transaction_, typeid(ImageSortingRequest),
        ops::GetFileUrisByIdsOperation(ids, /*useCustomIds=*/true), uris);
    std::vector<RegisteredImage> photos;
    for (unsigned long long const id : ids) photos.emplace_back(id);
    ops::AnnotationsWithConfidencesResult rows;
    // All annotations with confidences are fetched for every requested photo. Filtering by region
    // and name happens in the loop below.
    run(transaction_, typeid(ImageSortingRequest),
        ops::GetAnnotationsWithConfidencesOperation(photos, {}), rows);

    Configuration const& configuration = Configuration::instance();
    std::string const& customTagger = configuration.customTagger();
    std::string const& customPersonTagger = configuration.customPersonTagger();
    std::vector<std::string> const& names = request.annotations();
    std::unordered_set<std::string> const wanted(names.begin(), names.end());
    ImageSortingRequest::Regions const& regions = request.regions();
    std::unordered_map<unsigned long long, std::vector<TaggingResult>> kept;
    // A row counts if it belongs to the whole-photo region, or to the one extra region that
    // `regions` names for this photo's custom id.
    for (auto const& [imageId, fileUri, customId, regionId, tags] : rows.elements()) {
      auto const extra = regions.find(customId);
      bool const counts =
          regionId == wholePhoto || (extra != regions.end() && extra->second == regionId);
      if (!counts) continue;
      for (TaggingResult const& tag : tags) {
        // Tags from the two custom taggers are never used for sorting.
        if (tag.tagger == customTagger || tag.tagger == customPersonTagger) continue;
        if (wanted.count(tag.annotation) == 0) continue;
        kept[customId].push_back(tag);
      }
    }
    // This gives every requested id an entry, even one with no kept tags, so each id reaches the
    // results loop.
    for (unsigned long long const id : ids) kept.try_emplace(id);

    std::deque<ImageResult> results;
    std::unordered_map<std::string, std::pair<float, float>> ranges;  // name -> (min, max)
    std::vector<unsigned long long> complete;
    for (auto const& [id, tags] : kept) {
      // A photo is scored only if its kept tag count equals the number of names. The count is of
      // entries, not distinct names. For example, names {cat, dog} with only cat kept gives -1. A
      // name found on both the whole photo and its extra region counts twice.
      if (tags.size() != names.size()) {
        results.emplace_back(
            RegisteredImage(qor::independent::checkedAt(uris.fileUris(), id,
                                                        qor::independent::MISSING_ORDERED_KEY_TEXT),
                            id),
            -1.0);
        continue;
      }
      complete.push_back(id);
      // Each name's (min, max) range is gathered from scored photos only; photos scored -1 do not
      // widen it.
      for (TaggingResult const& tag : tags) {
        auto const [range, created] =
            ranges.try_emplace(tag.annotation, tag.confidence, tag.confidence);
        range->second.first = std::min(range->second.first, tag.confidence);
        range->second.second = std::max(range->second.second, tag.confidence);
      }
    }
    // Each confidence is rescaled to 0..1 within its name's range, and the average over all names
    // is the score. For example, cat confidences 0.2 and 0.6 become 0 and 1. A name whose range
    // has zero width adds 0.
    for (unsigned long long const id : complete) {
      float sum = 0.0F;
      for (TaggingResult const& tag : kept[id]) {
        auto const& [low, high] = ranges[tag.annotation];
        if (high - low == 0.0F) continue;
        sum += (tag.confidence - low) / (high - low);
      }
      // Without names there is nothing to score: every photo scores 0.
      float const score = names.empty() ? 0.0F : sum / static_cast<float>(names.size());
      results.emplace_back(
          RegisteredImage(qor::independent::checkedAt(uris.fileUris(), id,
                                                      qor::independent::MISSING_ORDERED_KEY_TEXT),
                          id),
          score);
    }
    // Scores lie in 0..1, so photos at -1 come after all scored ones. kept is an unordered map and
    // std::sort is not stable, so the order of equal scores is unspecified.
    std::sort(results.begin(), results.end(), [](ImageResult const& a, ImageResult const& b) {
      return a.similarityValue() > b.similarityValue();
    });
    return std::make_unique<messages::ImagesReply>(std::move(results));
  });
}

template auto RequestHandler<EngineTransaction>::handle(ImageSortingRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
