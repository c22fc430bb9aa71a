// The user's own tags: adding annotations to whole photos or face regions,
// and confirming annotations of whole photos. Every check comes before the
// first write.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EditTexts.hpp"
#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "PluginInfo.hpp"
#include "QueryTexts.hpp"
#include "RegionRoutines.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/AddAnnotationOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddOrUpdateAnnotationRelationOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsWithConfidencesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageRegionInfosOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetKnownAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsWithConfidencesResult.hpp"
#include "qor/tessiv/engine/database/results/ImageIdsResult.hpp"
#include "qor/tessiv/engine/database/results/KnownAnnotationsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionInfosResult.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/messages/requests/AddAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ConfirmAnnotationsRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using error_handling::TessivException;
using messages::AddAnnotationsRequest;
using messages::ConfirmAnnotationsRequest;
using utility::Configuration;

namespace {

// Tagger name -> the plug-in info its annotations are stored under.
using TaggerInfos = std::map<std::string, ops::PluginVersion>;

// Being [[noreturn]] lets the callers below refuse inside a branch without needing a following
// return.
[[noreturn]] void _refuse(error_handling::StatusCodes code, std::string const& text) {
  throw TessivException(code, text);
}

// The custom taggers as (name, (0, 0)), loaded automated taggers by their
// module; 100 for any other name.
template <class Taggers>
TaggerInfos _taggerInfos(AddAnnotationsRequest::Annotations const& annotations,
                         Taggers const& automatedTaggers) {
  Configuration const& configuration = Configuration::instance();
  TaggerInfos infos;
  for (auto const& [annotation, tagger] : annotations) {
    // Each tagger is resolved once, however many annotations name it.
    if (infos.count(tagger) != 0) continue;
    // Custom taggers need no loaded module and are stored under version (0, 0).
    if (tagger == configuration.customTagger() || tagger == configuration.customPersonTagger()) {
      infos.emplace(tagger, ops::PluginVersion(tagger, {0, 0}));
      continue;
    }
    // A name that is neither custom nor among the loaded automated taggers refuses the whole
    // request, with the name appended to the text.
    auto const loaded = _findPlugin(automatedTaggers, tagger);
    if (loaded == automatedTaggers.end())
      _refuse(error_handling::INVALID_ARGUMENT, _text(texts::kAddTaggerUnknown) + tagger);
    infos.emplace(tagger, _createPluginInfo(**loaded));
  }
  return infos;
}

// The custom person tagger alone annotates regions, and never whole photos.
void _checkTaggerForm(bool regionForm, TaggerInfos const& taggers) {
  std::string const& person = Configuration::instance().customPersonTagger();
  // In the whole-photo form, the person tagger anywhere in the request refuses it.
  if (!regionForm && taggers.count(person) != 0) {
    _refuse(error_handling::INVALID_ARGUMENT, texts::personTaggerWithoutRegions(person));
  }
  // In the region form, the request must use exactly one tagger, the person tagger. Example:
  // {person, custom} has size 2 and is refused.
  if (regionForm && (taggers.size() != 1 || taggers.begin()->first != person)) {
    _refuse(error_handling::INVALID_ARGUMENT, texts::regionsNeedPersonTagger(person));
  }
}

// The distinct photos of the regions, in order of first appearance.
std::vector<RegisteredImage> _imagesOf(ops::ImageRegionList const& targets) {
  // The set drops repeats and the vector keeps first-appearance order; RegisteredImage must be
  // ordered for std::set.
  std::set<RegisteredImage> seen;
  std::vector<RegisteredImage> images;
  for (auto const& [image, regionId] : targets) {
    if (seen.insert(image).second) images.push_back(image);
  }
  return images;
}

// Every photo and, in the region form, every region is stored, and every
// region is a face region.
void _checkTargetsStored(std::vector<RegisteredImage> const& images,
                         ops::ImageRegionList const& targets, bool regionForm,
                         EngineTransaction& transaction) {
  ops::ImageIdsResult ids;
  run(transaction, typeid(AddAnnotationsRequest), ops::GetImageIdsOperation(images), ids);
  // The request is refused when the number of rows differs from the number of photos asked for.
  if (ids.elements().size() != images.size()) {
    _refuse(error_handling::IMAGE_NOT_REGISTERED, _text(texts::kAddImageNotRegistered));
  }
  if (!regionForm) return;
  ops::RegionInfosResult regions;
  run(transaction, typeid(AddAnnotationsRequest), ops::GetImageRegionInfosOperation(targets),
      regions);
  // Region rows are counted against the targets in the same way.
  if (regions.elements().size() != targets.size()) {
    _refuse(error_handling::REGION_NOT_REGISTERED, _text(texts::kAddRegionNotRegistered));
  }
  // A row counts for a target by its photo alone, by file URI or custom id, so any returned row of
  // that photo from a segmenter other than faces refuses the request.
  for (auto const& [image, regionId] : targets) {
    for (auto const& [fileUri, customId, storedId, segmenter] : regions.elements()) {
      bool const ofImage =
          fileUri == image.fileUri() || (image.hasCustomId() && customId == image.customId());
      if (ofImage && segmenter != texts::kFaceRegionSegmenter) {
        _refuse(error_handling::INVALID_ARGUMENT,
                _text(texts::kAddRegionNotFace) + Configuration::instance().customPersonTagger());
      }
    }
  }
}

// Attaches each pair the region does not hold yet from its tagger, with
// confidence 1 and a record of the user's attachment.
void _attach(RegisteredImage const& image, unsigned long long regionId,
             AddAnnotationsRequest::Annotations const& annotations, TaggerInfos const& taggers,
             EngineTransaction& transaction) {
  ops::AnnotationsWithConfidencesResult stored;
  // Reads every annotation of the photo with no tagger filter and then keeps the rows of this
  // region.
  run(transaction, typeid(AddAnnotationsRequest),
      ops::GetAnnotationsWithConfidencesOperation(std::vector{image}, {}), stored);
  std::vector<TaggingResult> held;
  for (auto const& [imageId, fileUri, customId, storedRegion, results] : stored.elements()) {
    // The first row of the region wins; held stays empty when the region has no annotations.
    if (storedRegion != regionId) continue;
    held = results;
    break;
  }
  for (auto const& [annotation, tagger] : annotations) {
    // A pair is present only when both the annotation and the tagger match, so the same annotation
    // from another tagger is still attached.
    bool const present = std::any_of(held.begin(), held.end(), [&](TaggingResult const& r) {
      return r.annotation == annotation && r.tagger == tagger;
    });
    if (present) continue;
    ops::StatusResult added;
    // The user's tag gets confidence 1 and is also recorded as an attachment.
    run(transaction, typeid(AddAnnotationsRequest),
        ops::AddOrUpdateAnnotationRelationOperation(image, annotation, taggers.at(tagger), regionId,
                                                    1.0F, /*addToAnnotationAttachments=*/true),
        added);
  }
}

// A failed confirmation: 134 for an annotation no tagger knows (rather than
// the database's constraint text), else 203 with the write's description.
[[noreturn]] void _explainConfirmFailure(std::string const& annotation,
                                         ops::StatusResult const& failed,
                                         EngineTransaction& transaction) {
  // The cause of the failure is worked out after the write has failed, by reading the known
  // annotations.
  ops::KnownAnnotationsResult known;
  run(transaction, typeid(ConfirmAnnotationsRequest),
      ops::GetKnownAnnotationsOperation(/*doGetCount=*/false), known);
  bool isKnown = false;
  for (auto const& [knownAnnotation, tagger, count] : known.elements()) {
    // Every row is scanned; a single match makes the annotation known.
    isKnown = isKnown || knownAnnotation == annotation;
  }
  if (!isKnown) {
    _refuse(error_handling::ANNOTATION_UNKNOWN, _text(texts::kConfirmUnknown) + annotation);
  }
  // A known annotation means the write failed for another reason, so the database's own
  // description is passed on.
  _refuse(error_handling::DATABASE_OPERATION_FAILED,
          operationFailurePrefix<ConfirmAnnotationsRequest,
                                 ops::AddOrUpdateAnnotationRelationOperation>() +
              failed.description());
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(AddAnnotationsRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<AddAnnotationsRequest>, [&]() -> Reply {
    // Taggers are resolved first, so an unknown tagger refuses the request before the form is
    // checked.
    TaggerInfos const taggers = _taggerInfos(request.annotations(), automatedTaggers_);
    // A non-empty region list selects the region form; the photo list is then rebuilt from the
    // regions.
    bool const regionForm = !request.registeredImageRegions().empty();
    // The whole-photo form needs both photos and a segmenter type.
    if (!regionForm && (request.registeredImages().empty() || request.segmenterType().empty())) {
      _refuse(error_handling::INVALID_ARGUMENT, _text(texts::kAddWithoutTargets));
    }
    // A segmenter type that is given is checked in either form and must be the whole-image
    // segmenter.
    if (!request.segmenterType().empty()) {
      checkSegmenterType(request.segmenterType());
      if (request.segmenterType() != texts::kWholeImageSegmenter) {
        _refuse(error_handling::INVALID_ARGUMENT, _text(texts::kAddWrongSegmenter));
      }
    }
    _checkTaggerForm(regionForm, taggers);
    ops::ImageRegionList targets = request.registeredImageRegions();
    std::vector<RegisteredImage> images = request.registeredImages();
    if (regionForm) {
      images = _imagesOf(targets);
    } else {
      // Each photo targets the single region of the whole-image segmenter.
      unsigned long long const wholeImage =
          _getRegionIdOfSingleRegionSegmenter(request.segmenterType(), transaction_);
      for (RegisteredImage const& image : images) targets.emplace_back(image, wholeImage);
    }
    // All checks finish here; the writes follow.
    _checkTargetsStored(images, targets, regionForm, transaction_);
    // The annotations are stored before _attach links them to targets.
    for (auto const& [annotation, tagger] : request.annotations()) {
      ops::StatusResult added;
      run(transaction_, typeid(AddAnnotationsRequest),
          ops::AddAnnotationOperation(annotation, taggers.at(tagger)), added);
    }
    // Each target gets only the pairs it does not already hold.
    for (auto const& [image, regionId] : targets) {
      _attach(image, regionId, request.annotations(), taggers, transaction_);
    }
    return std::make_unique<messages::StatusReply>(error_handling::SUCCESS,
                                                   _text(texts::kAnnotationsAdded));
  });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(ConfirmAnnotationsRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<ConfirmAnnotationsRequest>,
                [&]() -> Reply {
                  // Confirmation works only on whole photos, so photos and a segmenter type are
                  // both required.
                  if (request.registeredImages().empty() || request.segmenterType().empty()) {
                    _refuse(error_handling::INVALID_ARGUMENT, _text(texts::kConfirmWithoutTargets));
                  }
                  checkSegmenterType(request.segmenterType());
                  if (request.segmenterType() != texts::kWholeImageSegmenter) {
                    _refuse(error_handling::INVALID_ARGUMENT, _text(texts::kConfirmWrongSegmenter));
                  }
                  for (RegisteredImage const& image : request.registeredImages()) {
                    // Each photo must be stored; byFileUri is false here.
                    _checkImageRegistered(image, /*byFileUri=*/false, transaction_);
                  }
                  unsigned long long const wholeImage =
                      _getRegionIdOfSingleRegionSegmenter(request.segmenterType(), transaction_);
                  // Every confirmation is stored under the custom tagger at version (0, 0),
                  // whichever tagger proposed the annotation.
                  ops::PluginVersion const custom(Configuration::instance().customTagger(), {0, 0});
                  for (RegisteredImage const& image : request.registeredImages()) {
                    for (std::string const& annotation : request.annotations()) {
                      ops::StatusResult confirmed;
                      // The transaction is called directly instead of through run so that a failed
                      // status can be explained here.
                      transaction_(ops::AddOrUpdateAnnotationRelationOperation(
                                       image, annotation, wholeImage, 1.0F, custom,
                                       /*addToAnnotationAttachments=*/true),
                                   confirmed);
                      // The first failed pair throws and ends the loop.
                      if (!confirmed.status())
                        _explainConfirmFailure(annotation, confirmed, transaction_);
                    }
                  }
                  return std::make_unique<messages::StatusReply>(error_handling::SUCCESS,
                                                                 _text(texts::kAnnotationsAdded));
                });
}

// Explicit instantiation for EngineTransaction, because the template's definitions live only in
// this file.
template auto RequestHandler<EngineTransaction>::handle(AddAnnotationsRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(ConfirmAnnotationsRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
