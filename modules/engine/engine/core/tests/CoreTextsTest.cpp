// The texts the engine core says, byte for byte: callers and logs match on
// them. Each is written here once more, as the engine's texts read.

#include "CoreTexts.hpp"

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "HandlerConvention.hpp"
#include "RegistrationTexts.hpp"
#include "SearchTexts.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUrisByIdsOperation.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetFileUrisByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/LoadResourcesRequest.hpp"

namespace qor::tessiv::engine {
namespace {

// Each pair holds a constant and its expected text, and EXPECT_EQ on two string_views compares
// them byte by byte, so a change of case, space or punctuation fails. Texts ending in ": " or a
// space are prefixes that a value is added to. For example, the task-map text is followed by the
// id, which the concurrency test expects as "AsyncTaskMap: Asynchronous task is unknown " plus the
// id. The two "without name" texts differ only in the case of their first letter, and each must
// keep its own.
TEST(CoreTextsTest, FixedTextsAreExact) {
  // clang-format off
  std::pair<std::string_view, std::string_view> const cases[] = {
      {texts::kReset,                   "RequestHandler reset. Call reinitialization function first."},
      {texts::kAlreadyReinitialized,    "RequestHandler already reinitialized. Call reset function first."},
      {texts::kDatabaseDisabled,        "RequestHandler: Database disabled!"},
      {texts::kResourcesNotLoaded,      "RequestHandler: Resources not loaded! Perform LoadResourcesRequest first (lazyResourcesCreation is enabled)."},
      {texts::kUnknownSegmenterType,    "RequestHandler: Unknown segmenter type: "},
      {texts::kUnknownFeatureType,      "RequestHandler: Unknown feature type: "},
      {texts::kUnknownTaggerType,       "RequestHandler: Unknown tagger type: "},
      {texts::kFeatureExtractorUnknown, "RequestHandler: feature extractor unknown: "},
      {texts::kSegmenterUnknown,        "RequestHandler: segmenter unknown: "},
      {texts::kStatusWithoutName,       "Image must contain either fileUri or customId"},
      {texts::kRegisteredWithoutName,   "image must contain either fileUri or customId"},
      {texts::kStatusNotRegistered,     "Image not registered"},
      {texts::kUnexpectedStatusCount,   "Unexpected number of results in GetImagesAnalysisStatusOperation: "},
      {texts::kImageNotRegistered,      "Image is not registered: "},
      {texts::kImageNotAnalyzed,        "Image is not analyzed: "},
      {texts::kNoImagesRegistered,      "No images are registered."},
      {texts::kNoImagesAnalyzed,        "No images are analyzed."},
      {texts::kCheckTableFailed,        "RequestHandler: CheckTableExistenceOperation: "},
      {texts::kGetVersionsFailed,       "RequestHandler: GetTessivVersionInfosOperation: "},
      {texts::kAddVersionFailed,        "RequestHandler: RequestHandler(): AddTessivVersionInfoOperation: "},
      {texts::kVersionHistory,          "Tessiv Version History: "},
      {texts::kGetMarkersFailed,        "RequestHandler: GetDatabaseUpdateInfosOperation: "},
      {texts::kAddPluginFailed,         "RequestHandler: AddPluginOperation: "},
      {texts::kAddDescriptorTableFailed,"RequestHandler: AddDescriptorTableOperation: "},
      {texts::kAddBitcodeTableFailed,   "RequestHandler: AddBitcodeTableOperation: "},
      {texts::kTaskInvalid,             "AsyncTaskMap: Asynchronous task is invalid"},
      {texts::kTaskUnknown,             "AsyncTaskMap: Asynchronous task is unknown "},
      {texts::kTaskWrongType,           "Asynchronous task has a different type than requested"},
      {texts::kTaskWasCanceled,         "Asynchronous task has been canceled"},
      {texts::kTaskNotFinished,         "Asynchronous task has not finished yet"},
      {texts::kCancelTask,              "RequestHandler: CancelAsyncTaskRequest: Cancel asynchronous task "},
      {texts::kLockTimedOut,            "LockedImagesSet: timed out waiting for image "},
      {texts::kSessionManagerStopped,   "Calling newSession() on reset RetrievalSessionManager."},
      {texts::kCleanupSession,          "Cleanup session with id: "},
      {texts::kBackupRefused,           "RequestHandler: BackupDatabaseRequest: Backup failed. Can not remove existing destination file: "},
      {texts::kIntegrityFailed,         "RequestHandler: CheckDatabaseIntegrityRequest: "},
      {texts::kTaggerUnknown,           "RequestHandler: UpdateTaggerRequest: Tagger unknown "},
      {texts::kRemoveSegmenters,        "RemovePluginsRequest is not implemented for segmenter types"},
      {texts::kRemoveAutomatedTaggers,  "RemovePluginsRequest is not implemented for automated tagger types"},
      {texts::kRepairNotAFeature,       "RequestHandler: RepairBitcodesRequest: Not a valid feature type: "},
      {texts::kRepairNoMapper,          "RequestHandler: RepairBitcodesRequest: Feature type has no assigned bitcode mapper: "},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// A text with values inside reads as one sentence, the values in their places.
TEST(CoreTextsTest, SentencesWithValuesAreWhole) {
  // clang-format off
  std::pair<std::string, std::string_view> const cases[] = {
      {texts::tableMissing("tessiv_version_info"),               "RequestHandler: CheckTableExistenceOperation: tessiv_version_info does not exist."},
      {texts::addNamedPluginFailed("CustomTagger"),              "RequestHandler: AddPluginOperation(CustomTagger): "},
      {texts::mapperModelFile("/plugins/", "LevelHash_C128"),    "/plugins/bitcodePlugins/LevelHash_C128.bc.model"},
      {texts::mapperModelLength("m.bc.model", 64, "LevelHash_C128", 128),
                                                                 "RequestHandler: The mapper model m.bc.model makes codes of 64 bits, but its code table LevelHash_C128 holds codes of 128 bits."},
      {texts::mapperModelLevels("m.bc.model", 2, "LevelHash_C128Q4", 4),
                                                                 "RequestHandler: The mapper model m.bc.model makes levels of 2 bits, but its code table LevelHash_C128Q4 holds levels of 4 bits."},
      {texts::mapperModelDescriptors("m.bc.model", 1024, "LevelHash_C128Q4", "SceneEmbeddingExtractor", 684),
                                                                 "RequestHandler: The mapper model m.bc.model takes descriptors of 1024 values, but its code table LevelHash_C128Q4 is filled from SceneEmbeddingExtractor, whose descriptors hold 684 values."},
      {texts::needUpdate("UpdateInitializeRepairHSVBitcodes"),   "RequestHandler: processDatabaseUpdateIfNecessary: Need to update database (UpdateInitializeRepairHSVBitcodes)."},
      {texts::stepFailed("AddPluginOperation"),                  "RequestHandler: processDatabaseUpdateIfNecessary: AddPluginOperation: "},
      {texts::genericStepFailed("UpdateTags"),                   "RequestHandler: processDatabaseUpdateIfNecessary: DatabaseOperation for UpdateTags: "},
      {texts::taskAdded(7, 2),                                   "AsyncTaskMap: Add task 7. New task map size: 2"},
      {texts::taskRemoved(7, 0),                                 "AsyncTaskMap: Remove task 7. New task map size: 0"},
      {texts::taskEvent(3, texts::kTaskStarted),                 "RequestHandler: Asynchronous task 3: Started"},
      {texts::taskEvent(3, texts::kTaskCanceled),                "RequestHandler: Asynchronous task 3: Canceled"},
      {texts::taskEvent(3, texts::kTaskFinished),                "RequestHandler: Asynchronous task 3: Finished"},
      {texts::repairDescriptorCount("ColorHistogramExtractor", 12),
                                                                 "RequestHandler: RepairBitcodesRequest: Unexpected number of descriptors for feature type: ColorHistogramExtractor and imageId 12"},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// The first member of each pair is a std::string, so the text built by the call is owned by the
// array and outlives that call. For leftOutFace, the second argument picks the wording: 0 gives
// "face at 412,-3 100x140", while 10002 gives "region 10002 at 0,210 120x160". A negative
// coordinate such as -3 keeps its sign. URIs are wrapped in double quotes in the processImage and
// register texts but not in the rotate text, and processImageOf puts two spaces before the quote.
TEST(CoreTextsTest, AnalysisAndRegistrationSentencesAreWhole) {
  // clang-format off
  std::pair<std::string, std::string_view> const cases[] = {
      {texts::processImageStep("FaceRegionSegmenter"),               "RequestHandler: processImage: FaceRegionSegmenter"},
      {texts::imageTooSmallFor("FaceRegionSegmenter"),               "RequestHandler: processImage: FaceRegionSegmenter: image too small"},
      {texts::regionsFound("FaceRegionSegmenter", 3),                "RequestHandler: processImage: FaceRegionSegmenter: 3 regions"},
      {texts::withFeaturesFrom("SceneContentTagger", "SceneEmbeddingExtractor"),
                                                                     "RequestHandler: processImage: SceneContentTagger with features from SceneEmbeddingExtractor"},
      {texts::missingPrecalculated("SceneEmbeddingExtractor", "SceneContentTagger"),
                                                                     "RequestHandler: processImage: SceneEmbeddingExtractor: missing precalculated features from SceneContentTagger"},
      {texts::nonFiniteLeftOut("A, B", "file:///p.jpg"),             "RequestHandler: processImage: left out values that are not finite numbers from A, B for \"file:///p.jpg\""},
      {texts::leftOutFace("FaceRegionSegmenter", 0, 412, -3, 100, 140, texts::kFittedFarOff),
                                                                     "FaceRegionSegmenter face at 412,-3 100x140: fitted far off"},
      {texts::leftOutFace("PortraitTagger", 10002, 0, 210, 120, 160, texts::kEmptyPicture),
                                                                     "PortraitTagger region 10002 at 0,210 120x160: empty picture"},
      {texts::facesLeftOut("A; B", "file:///p.jpg"),                 "RequestHandler: processImage: left out faces A; B for \"file:///p.jpg\""},
      {texts::processImageOf("file:///p/a.jpg"),                     "RequestHandler: processImage  \"file:///p/a.jpg\""},
      {texts::unknownRegionDescriptor("FaceIdentityExtractor"),      "RequestHandler: processImage: Tried to add descriptor FaceIdentityExtractor for an unknown region"},
      {texts::registerFailed("file:///p/a.jpg", 300, "not found"),   "RequestHandler: RegisterImagesRequest: not registered: \"file:///p/a.jpg\" status 300: not found"},
      {texts::rotateFailed("file:///p/a.jpg", 5, 2),                 "RotateRegionsForImagesRequest: Failed to rotate region for image: file:///p/a.jpg and regionId: 5. Region type: 2"},
      {texts::rotateCountMismatch(1, 2),                             "Mismatch between number of updated region IDs: idsResult (1) vs expected total regions (2)"},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// With bitcodes, the distance-limit texts name them at their end.
TEST(CoreTextsTest, SearchSentencesAreWhole) {
  // clang-format off
  std::pair<std::string, std::string_view> const cases[] = {
      {texts::noMapper("F"),                          "Trying to use bitcodes with feature type F that has no bitcode mapper"},
      {texts::noDistanceMeasure("F"),                 "Distance measure for F not assigned! Please check letter case."},
      {texts::sessionThresholdsMissing("F"),          "RetrievalSession::getFeatureThresholds: Bad configuration for feature type F. Missing thesholds for feature"},
      {texts::reSorting("F", "G"),                    "RetrievalSession: perform re-sorting on feature list F with re-sorting feature G"},
      {texts::noRegionsOfSegmenter("file:///a.jpg"),  "Image \"file:///a.jpg\" does not have regions for specified segmenters"},
      {texts::regionDoesNotMatch("file:///a.jpg"),    "Region for given segmenter in image \"file:///a.jpg\" does not match used region."},
      {texts::textEncoderNotLoaded("F"),              "Associated text encoder for feature type F not found!"},
      {texts::facesNoDistanceMeasure("F"),            "RequestHandler: _getDistanceMeasure: Bad configuration for feature type F. Missing distance measure assignment"},
      {texts::segmenterUnknownToFeatureType("S", "F"),"Segmenter type S unknown to feature type F"},
      {texts::noRestrictiveLimit("F", false),         "RequestHandler: No restrictive distance limit configured for feature type F"},
      {texts::noRestrictiveLimit("F", true),          "RequestHandler: No restrictive distance limit configured for feature type F with bitcodes"},
      {texts::noLooseLimit("F", true),                "RequestHandler: No loose distance limit configured for feature type F with bitcodes"},
      {texts::looseNotAboveRestrictive("F", false),   "RequestHandler: Configured loose distance limit is <= restrictive distance limit for feature type F"},
      {texts::duplicatesUnknownFeature("F"),          "Unknown feature type F."},
      {texts::missingCodeAssignment("F"),             "Bad configuration for feature type F. Missing bitcode assignment"},
      {texts::tooManyBits(200, 128),                  "Specified number of bits (request.numberOfBitsToUse()=200) exceeds the length of the bitcode (128)"},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// The convention's texts come from the class names; a namespace or a
// template argument in the name would change every failure text.
TEST(CoreTextsTest, ConventionNamesRequestsAndOperationsByTheirClassNames) {
  // The extra parentheses are needed because EXPECT_EQ is a macro, and without them it would split
  // its arguments at the comma inside the template argument list. The expected text shows that the
  // convention uses the bare class names: the messages:: and database::operations:: namespaces do
  // not appear. The prefix reads as the handler, then the request, then the operation, each
  // followed by ": ".
  EXPECT_EQ((operationFailurePrefix<messages::GetFileUrisByIdsRequest,
                                    database::operations::GetFileUrisByIdsOperation>()),
            "RequestHandler: GetFileUrisByIdsRequest: GetFileUrisByIdsOperation: ");
  // succeeded<T>() builds the success reply from the request class alone. Its result is
  // dereferenced on the next line, so it must not be null here.
  auto const reply = succeeded<messages::LoadResourcesRequest>();
  // A dynamic_cast to a reference throws std::bad_cast if the reply is not a StatusReply.
  // GoogleTest reports that as a failure of this test rather than crashing the run.
  auto const& status = dynamic_cast<messages::StatusReply const&>(*reply);
  // Status code 0 is the success code that the convention's reply carries.
  EXPECT_EQ(status.statusCode(), 0u);
  // The description is the bare class name followed by " was successful", with no "RequestHandler:
  // " prefix, unlike the failure texts.
  EXPECT_EQ(status.description(), "LoadResourcesRequest was successful");
}

}  // namespace
}  // namespace qor::tessiv::engine
