// Recommended tags: the recommendation taggers run on registered or
// unregistered photos, their tags read back from earlier runs and stored,
// depending on the request's mode.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "AnalysisTexts.hpp"
#include "HandlerConvention.hpp"
#include "RecommendedTags.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/core/LockedImagesSet.hpp"
#include "qor/tessiv/engine/messages/replies/RecommendedTagsReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"

namespace qor::tessiv::engine {

using error_handling::TessivException;
using messages::GetRecommendedTagsRequest;
using utility::Configuration;

namespace {

// The tags of one registered photo: those stored (modes 2 and 3), and those
// of the selected taggers that have none, computed on the photo or its
// replacement file and stored (modes 1 and 2) unless the mode only reads.
TaggerResults _tagsOf(RegisteredImage const& image, GetRecommendedTagsRequest const& request,
                      TaggingPlugins const& plugins, StoredTags const& stored,
                      std::set<std::string> const& selected, EngineTransaction& transaction) {
  // The results start with the stored tags. `remaining` starts as the full selection and is handed
  // to addTo, so only the taggers it leaves there are computed below.
  TaggerResults results;
  std::set<std::string> remaining = selected;
  stored.addTo(image, results, remaining);
  RecommendedTagsMode const mode = request.mode();
  // READ returns only what is stored, even when some selected taggers have nothing stored. When
  // every tagger is already covered, the photo file is never loaded.
  if (remaining.empty() || mode == RecommendedTagsMode::READ) return results;
  // A replacement file given for this photo in imagesToAnalyze is analysed instead of the
  // registered file, but `&image` still ties the computed tags to the registered photo.
  auto const replacement = request.imagesToAnalyze().find(image);
  ImageBase const& file = replacement == request.imagesToAnalyze().end()
                              ? static_cast<ImageBase const&>(image)
                              : replacement->second;
  std::set<std::string> segmentersRun;
  TaggerResults computed =
      _computeRecommendedTags(plugins, file, &image, remaining, segmentersRun, transaction);
  // CALCULATE never stores. CALCULATE_AND_STORE removes the existing tags first, and
  // READ_OR_CALCULATE_AND_STORE stores without removing. The full selection, not only `remaining`,
  // is passed to the store step.
  if (mode != RecommendedTagsMode::CALCULATE) {
    _storeRecommendedTags(plugins, image, selected, computed, segmentersRun,
                          /*removeExisting=*/mode == RecommendedTagsMode::CALCULATE_AND_STORE,
                          transaction);
  }
  // Computed entries are appended after any stored entries for the same tagger, so a tagger can
  // hold both.
  for (auto& [tagger, entries] : computed) {
    auto& merged = results[tagger];
    merged.insert(merged.end(), entries.begin(), entries.end());
  }
  return results;
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetRecommendedTagsRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<GetRecommendedTagsRequest>, [&]() -> Reply {
        RecommendedTagsMode const mode = request.mode();
        // Mode flags: READ reads only, CALCULATE neither reads nor stores, CALCULATE_AND_STORE
        // stores only, and READ_OR_CALCULATE_AND_STORE does both.
        bool const reads = mode == RecommendedTagsMode::READ_OR_CALCULATE_AND_STORE ||
                           mode == RecommendedTagsMode::READ;
        bool const stores = mode == RecommendedTagsMode::CALCULATE_AND_STORE ||
                            mode == RecommendedTagsMode::READ_OR_CALCULATE_AND_STORE;
        // Every mode except CALCULATE needs the database.
        if (mode != RecommendedTagsMode::CALCULATE) throwIfDatabaseDisabled();
        Configuration const& configuration = Configuration::instance();
        auto const& registered = request.imagesToTag().registeredImages();
        auto const& unregistered = request.imagesToTag().unregisteredImages();
        // Even in CALCULATE mode, registered photos are refused when the database is disabled.
        if (!configuration.databaseEnabled() && !registered.empty()) {
          throw TessivException(error_handling::INVALID_ARGUMENT,
                                std::string(texts::kTagsDatabaseDisabled));
        }
        // Unregistered photos are accepted only in CALCULATE mode.
        if (mode != RecommendedTagsMode::CALCULATE && !unregistered.empty()) {
          throw TessivException(error_handling::INVALID_ARGUMENT,
                                std::string(texts::kTagsOnlyCalculate));
        }
        // One token for all the photos: they are stored in turn, none changes meanwhile.
        std::unique_ptr<LockedImagesToken> const token =
            stores && !registered.empty() ? lockedImages_->add(registered) : nullptr;
        // The images are checked only after the lock token above is taken, so the check and the
        // stores see the same photos.
        _checkImagesToTag(request, transaction_);
        std::set<std::string> const selected = _selectRecommendationTaggers(
            request.taggerTypes(), recommendationTaggers_, configuration.fullSizeTagger());
        // Stored tags are read only when the mode reads and at least one tagger is selected;
        // otherwise an empty StoredTags is used.
        StoredTags const stored = reads && !selected.empty()
                                      ? StoredTags(registered, selected, transaction_)
                                      : StoredTags();
        // The segmenters that the selected recommendation taggers depend on, resolved against the
        // loaded segmenter types.
        RequiredSegmenters const required =
            _requiredSegmenters(recommendationTaggers_, selected, segmenterTypes_);
        // The minimum preview square size is passed only when the request sets it; otherwise it is
        // left empty.
        TaggingPlugins const plugins{segmenters_, recommendationTaggers_, required,
                                     configuration.fullSizeTagger(),
                                     request.hasMinimumPreviewSquarePixel()
                                         ? std::optional(request.minimumPreviewSquarePixel())
                                         : std::nullopt};
        auto reply = std::make_unique<messages::RecommendedTagsReply>();
        // Registered photos are answered first, in request order, and then the unregistered ones.
        for (RegisteredImage const& image : registered) {
          reply->addRecommendedTags(
              {image.fileUri(), _tagsOf(image, request, plugins, stored, selected, transaction_)});
        }
        for (UnregisteredImage const& image : unregistered) {
          // Each unregistered photo gets a fresh segmentersRun set and the full selection, and has
          // no stored image (null), so nothing is read or stored for it.
          std::set<std::string> segmentersRun;
          reply->addRecommendedTags(
              {image.fileUri(), _computeRecommendedTags(plugins, image, /*storedImage=*/nullptr,
                                                        selected, segmentersRun, transaction_)});
        }
        return reply;
      });
}

template auto RequestHandler<EngineTransaction>::handle(GetRecommendedTagsRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
