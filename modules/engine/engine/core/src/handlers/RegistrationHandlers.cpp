// Registration of new photos and completion of registered ones: each photo
// held in the photo lock set under its key while it is tested, analysed and
// stored.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "PhotoAnalysis.hpp"
#include "PluginInfo.hpp"
#include "QueryTexts.hpp"
#include "RegistrationTexts.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/core/LockedImagesSet.hpp"
#include "qor/tessiv/engine/database/operations/AddImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/CompleteImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUrisByIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesPluginsOperation.hpp"
#include "qor/tessiv/engine/database/results/FileUrisByIdsResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesPluginsResult.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesStatusReply.hpp"
#include "qor/tessiv/engine/messages/requests/CompleteImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using algorithms::misc::ImageWrapper;
using error_handling::TessivException;
using messages::CompleteImagesRequest;
using messages::ImagesStatusReply;
using messages::RegisterImagesRequest;

namespace {

// A photo's failure as its status, texts after `prefix`; a failure that
// ends the whole request passes on.
template <class Work>
Status _statusOf(std::string_view prefix, Work&& work) {
  // On success, the work's own status is returned.
  try {
    return work();
  } catch (TessivException const& e) {
    // A TessivException whose code _endsRequest selects is rethrown, which stops the caller's loop
    // over photos. Any other TessivException becomes this photo's status, with the prefix text
    // before its description.
    if (_endsRequest(e.statusCode())) throw;
    return Status(e.statusCode(), _text(prefix) + e.description());
  } catch (std::exception const& e) {
    // Any other std::exception becomes UNSPECIFIED_ERROR. Exceptions not derived from
    // std::exception are not caught and pass on.
    return Status(error_handling::UNSPECIFIED_ERROR, _text(prefix) + e.what());
  }
}

RegisteredImage _registeredOf(ImageBase const& image) {
  // The custom id is kept only when the image has one; otherwise the file URI alone identifies the
  // photo.
  return image.hasCustomId() ? RegisteredImage(image.fileUri(), image.customId())
                             : RegisteredImage(image.fileUri());
}

// One line for a photo that was not stored, so that a failed registration
// can be traced from the log alone.
void _logFailedRegistration(UnregisteredImage const& image, Status const& status) {
  // Logged as an error, at indent 0, on the engine's log stream.
  logging::log(texts::registerFailed(image.fileUri(), status.statusCode, status.description),
               std::string(texts::kLogStream), /*indent=*/0, logging::LogMsgType::Error);
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(RegisterImagesRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<RegisterImagesRequest>,
      [&]() -> Reply {
        // _fileUnder files each status in one of these two maps, according to the key it is given.
        ImagesStatusReply::StatusByFileUri byFileUri;
        ImagesStatusReply::StatusByCustomId byCustomId;
        for (UnregisteredImage const& image : request.unregisteredImages()) {
          // The key depends on the aliases and storeOriginal. The token holds this key in the lock
          // set until the end of the iteration, so each photo is locked only while it is
          // registered.
          ImageBase const key = _keyOf(image, request.getImageAliases(), request.storeOriginal());
          std::unique_ptr<LockedImagesToken> const token = lockedImages_->add(key);
          Status const status =
              registerImage(image, request.getImageAliases(), request.storeOriginal(),
                            request.analyze(), request.autocomplete());
          // A partial registration still stored the photo, so only other failures are logged.
          if (status.statusCode != error_handling::SUCCESS &&
              status.statusCode != error_handling::IMAGE_REGISTERED_PARTIALLY) {
            _logFailedRegistration(image, status);
          }
          _fileUnder(key, status, byFileUri, byCustomId);
        }
        return std::make_unique<ImagesStatusReply>(byFileUri, byCustomId);
      },
      texts::kRegister);
}

template <class Transaction>
Status RequestHandler<Transaction>::registerImage(UnregisteredImage const& image,
                                                  ImageAliases const& aliases, bool storeOriginal,
                                                  bool analyze, bool autocomplete) {
  // Every failure inside is turned into a Status by _statusOf, unless it ends the whole request.
  return _statusOf(texts::kRegister, [&]() -> Status {
    ImageAlias const* alias = _aliasOf(image, aliases);
    ImageBase const key = _keyOf(image, aliases, storeOriginal);
    // Lookup by key, not by file URI.
    if (_isImageRegistered(key, /*byFileUri=*/false, transaction_)) {
      // The file is known under another custom id: completing would look
      // the new id up and find nothing.
      if (key.hasCustomId() &&
          !_isImageRegistered(ImageBase(key.customId()), /*byFileUri=*/false, transaction_)) {
        return Status(error_handling::FILE_URI_ALREADY_REGISTERED, _text(texts::kImageExists));
      }
      // An already registered photo is analysed again only when analyze is set and either
      // autocomplete is set or the photo is not yet analysed. For example, with analyze=true,
      // autocomplete=false and an analysed photo, the result is FILE_URI_ALREADY_REGISTERED.
      bool const complete =
          analyze &&
          (autocomplete || !detail::isAnalyzed(_getImageAnalysisStatus(key, transaction_)));
      if (!complete)
        return Status(error_handling::FILE_URI_ALREADY_REGISTERED, _text(texts::kImageExists));
      // Completion runs under the lock that the caller already holds for this key.
      return completeImage(_registeredOf(image), aliases, storeOriginal);
    }
    // With storeOriginal, an alias that is already registered blocks the registration before
    // anything is stored.
    if (alias != nullptr && storeOriginal &&
        _isImageRegistered(*alias, /*byFileUri=*/false, transaction_)) {
      return Status(error_handling::FILE_URI_ALREADY_REGISTERED, _text(texts::kAliasExists));
    }

    std::vector<unsigned char> thumbnail;
    PluginInfoList plugins;
    ops::TaggingResultMap tags;
    ops::RegionFeaturesMap regions;
    std::vector<RegionInfo> additionalRegions;
    // The status stays ANALYZED unless the no-analysis branch below changes it.
    utility::AnalysisStatus analysisStatus = utility::ANALYSIS_STATUS_ANALYZED;
    bool partial = false;
    if (analyze) {
      // Loading the file also fills the thumbnail that is stored with both records.
      ImageWrapper wrapper = _loadImage(image, transaction_, &thumbnail);
      std::set<std::string> const taggers = _setOf(taggerTypes_);
      std::set<std::string> const features = _setOf(featureTypes_);
      logging::log(texts::processImageOf(image.fileUri()), std::string(texts::kLogStream),
                   /*indent=*/0, logging::LogMsgType::Info);
      std::deque<std::string> processed;
      processImage(wrapper, taggers, features, /*computeRegions=*/true, processed, tags, regions,
                   image.fileUri());
      // The registration is partial when fewer names were processed than taggers, features and
      // loaded segmenters together. For example, 2 taggers, 3 features and 2 segmenters give 7; if
      // only 6 were processed, the result is IMAGE_REGISTERED_PARTIALLY.
      partial = processed.size() < taggers.size() + features.size() + segmenters_.size();
      // The plug-in list is asked for with an empty name list here, and with only the whole-image
      // segmenter's name in the other branch.
      plugins = getPluginInfos({});
    } else {
      // Without analysis, the whole-image segmenter must be loaded. Its absence is thrown as
      // INTERNAL_ERROR and handled by _statusOf.
      auto const segmenter = _findPlugin(segmenters_, _text(texts::kWholeImageSegmenter));
      if (segmenter == segmenters_.end()) {
        throw TessivException(error_handling::INTERNAL_ERROR,
                              _text(texts::kWholeImageSegmenterUnknown));
      }
      plugins = getPluginInfos({_text(texts::kWholeImageSegmenter)});
      // Only the size matters to the whole-image segmenter: the file is not read.
      ImageWrapper blank(cv::Mat(100, 100, CV_8UC3));
      (*segmenter)->segment(blank);
      // The regions segmented from the blank 100x100 image are stored as additional regions, not
      // as analysed regions.
      for (auto const& region : blank.getImageRegions()) additionalRegions.emplace_back(region);
      analysisStatus = utility::ANALYSIS_STATUS_NOT_ANALYZED;
    }

    // The original record is stored only with storeOriginal; an alias record is stored whenever an
    // alias exists. Both get the same thumbnail, plug-ins, tags and regions.
    if (storeOriginal) {
      ops::StatusResult result;
      transaction_(ops::AddImageOperation(image, thumbnail, plugins, tags, regions,
                                          additionalRegions, analysisStatus),
                   result);
      // A failed original store returns before the alias is stored.
      if (!result.status()) {
        return Status(error_handling::DATABASE_OPERATION_FAILED,
                      _text(texts::kRegisterBlank) + result.description());
      }
    }
    if (alias != nullptr) {
      // The alias record takes the alias's file URI, plus its custom id when it has one.
      UnregisteredImage aliasImage(alias->fileUri());
      if (alias->hasCustomId()) aliasImage.setCustomId(alias->customId());
      ops::StatusResult result;
      transaction_(ops::AddImageOperation(aliasImage, thumbnail, plugins, tags, regions,
                                          additionalRegions, analysisStatus),
                   result);
      if (!result.status()) {
        return Status(error_handling::DATABASE_OPERATION_FAILED,
                      _text(texts::kRegisterAliasFailed) + result.description());
      }
    }
    // Only the analysis branch can set `partial`.
    return partial ? Status(error_handling::IMAGE_REGISTERED_PARTIALLY,
                            _text(texts::kRegisteredPartially))
                   : Status();
  });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(CompleteImagesRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<CompleteImagesRequest>,
      [&]() -> Reply {
        ImagesStatusReply::StatusByFileUri byFileUri;
        ImagesStatusReply::StatusByCustomId byCustomId;
        for (RegisteredImage const& image : request.partiallyRegisteredImages()) {
          // With storeOriginal, an aliased photo is refused before it is locked. Its status is
          // filed under the image itself, not under a key.
          if (request.storeOriginal() && _aliasOf(image, request.getImageAliases()) != nullptr) {
            _fileUnder(
                image,
                Status(error_handling::INVALID_ARGUMENT, _text(texts::kCompleteAliasOriginal)),
                byFileUri, byCustomId);
            continue;
          }
          ImageBase const key = _keyOf(image, request.getImageAliases(), request.storeOriginal());
          // Each photo is held in the lock set only while it is completed.
          std::unique_ptr<LockedImagesToken> const token = lockedImages_->add(key);
          Status const status =
              completeImage(image, request.getImageAliases(), request.storeOriginal());
          _fileUnder(key, status, byFileUri, byCustomId);
        }
        return std::make_unique<ImagesStatusReply>(byFileUri, byCustomId);
      },
      texts::kCompleteBlank);
}

template <class Transaction>
Status RequestHandler<Transaction>::completeImage(RegisteredImage const& image,
                                                  ImageAliases const& aliases, bool storeOriginal) {
  // completeImage resolves the registered URI, works out which taggers and features are missing,
  // analyses only those, and stores the results under that URI.
  return _statusOf(texts::kComplete, [&]() -> Status {
    ImageBase const key = _keyOf(image, aliases, storeOriginal);
    std::string registeredUri;
    // With a custom id, the URI comes from the database, and exactly one match is required: zero
    // or several matches give IMAGE_NOT_REGISTERED.
    if (image.hasCustomId()) {
      ops::FileUrisByIdsResult found;
      transaction_(ops::GetFileUrisByIdsOperation({image.customId()}, /*useCustomIds=*/true),
                   found);
      if (!found.status()) {
        return Status(error_handling::DATABASE_OPERATION_FAILED,
                      _text(texts::kCompleteUrisFailed) + found.description());
      }
      if (found.fileUris().size() != 1) {
        return Status(error_handling::IMAGE_NOT_REGISTERED, _text(texts::kCompleteNotByCustomId));
      }
      registeredUri = found.fileUris().begin()->second;
    } else {
      // Without a custom id, the key's file URI is used after the registration check.
      _checkImageRegistered(key, /*byFileUri=*/false, transaction_);
      registeredUri = key.fileUri();
    }

    ops::ImagesPluginsResult applied;
    // The plug-ins already applied to the registered URI.
    transaction_(ops::GetImagesPluginsOperation({RegisteredImage(registeredUri)}, {}), applied);
    if (!applied.status()) {
      return Status(error_handling::DATABASE_OPERATION_FAILED,
                    _text(texts::kCompletePluginsFailed) + applied.description());
    }
    std::set<std::string> appliedNames;
    // A URI with no entry here counts as having nothing applied, so every tagger and feature is
    // missing.
    auto const entry = applied.imagesPlugins().find(registeredUri);
    if (entry != applied.imagesPlugins().end()) {
      for (auto const& plugin : entry->second) appliedNames.insert(plugin.first);
    }
    std::set<std::string> missingTaggers;
    std::set<std::string> missingFeatures;
    // Only taggers and features are compared with the applied names; segmenters are not.
    for (std::string const& name : taggerTypes_) {
      if (appliedNames.count(name) == 0) missingTaggers.insert(name);
    }
    for (std::string const& name : featureTypes_) {
      if (appliedNames.count(name) == 0) missingFeatures.insert(name);
    }
    // When nothing is missing, the result is success without loading the file.
    if (missingTaggers.empty() && missingFeatures.empty()) return Status();

    // The file comes from _fileOf(image) and may differ from registeredUri. No thumbnail is made.
    ImageWrapper wrapper = _loadImage(_fileOf(image), transaction_, /*thumbnail=*/nullptr);
    std::deque<std::string> processed;
    ops::TaggingResultMap tags;
    ops::RegionFeaturesMap regions;
    processImage(wrapper, missingTaggers, missingFeatures, /*computeRegions=*/true, processed, tags,
                 regions, image.fileUri());
    ops::StatusResult result;
    // The results are stored under the resolved URI, with the plug-in list asked for with an empty
    // name list.
    transaction_(ops::CompleteImageOperation(RegisteredImage(registeredUri), getPluginInfos({}),
                                             tags, regions),
                 result);
    if (!result.status()) {
      return Status(error_handling::DATABASE_OPERATION_FAILED,
                    _text(texts::kCompleteStoreFailed) + result.description());
    }
    // Same rule as registration, counted over the missing plug-ins only. For example, 1 missing
    // tagger, 0 features and 2 segmenters give 3; fewer processed names mean partial.
    if (processed.size() < missingTaggers.size() + missingFeatures.size() + segmenters_.size()) {
      return Status(error_handling::IMAGE_REGISTERED_PARTIALLY, _text(texts::kCompletedPartially));
    }
    return Status();
  });
}

// Explicit instantiations for EngineTransaction, including the two member templates registerImage
// and completeImage, whose bodies are defined only here.
template auto RequestHandler<EngineTransaction>::handle(RegisterImagesRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(CompleteImagesRequest const&) -> Reply;
template Status RequestHandler<EngineTransaction>::registerImage(UnregisteredImage const&,
                                                                 ImageAliases const&, bool, bool,
                                                                 bool);
template Status RequestHandler<EngineTransaction>::completeImage(RegisteredImage const&,
                                                                 ImageAliases const&, bool);

}  // namespace qor::tessiv::engine
