// The texts the engine core says, byte for byte: callers and logs match on
// them. Each is written here once more, as the engine's texts read.

#include "CoreTexts.hpp"

#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "HandlerConvention.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUrisByIdsOperation.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetFileUrisByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/LoadResourcesRequest.hpp"

namespace qor::tessiv::engine {
namespace {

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
      {texts::kTableMissing,            " does not exist."},
      {texts::kGetVersionsFailed,       "RequestHandler: GetTessivVersionInfosOperation: "},
      {texts::kAddVersionFailed,        "RequestHandler: RequestHandler(): AddTessivVersionInfoOperation: "},
      {texts::kVersionHistory,          "Tessiv Version History: "},
      {texts::kGetMarkersFailed,        "RequestHandler: GetDatabaseUpdateInfosOperation: "},
      {texts::kAddPluginFailed,         "RequestHandler: AddPluginOperation: "},
      {texts::kAddNamedPluginFailed,    "RequestHandler: AddPluginOperation("},
      {texts::kAddDescriptorTableFailed,"RequestHandler: AddDescriptorTableOperation: "},
      {texts::kAddBitcodeTableFailed,   "RequestHandler: AddBitcodeTableOperation: "},
      {texts::kMapperModelFolder,       "bitcodePlugins/"},
      {texts::kMapperModelExtension,    ".bc.model"},
      {texts::kMapperModelLength,       "RequestHandler: The mapper model "},
      {texts::kMapperModelLengthMakes,  " makes codes of "},
      {texts::kMapperModelLengthTable,  " bits, but its code table "},
      {texts::kMapperModelLengthHolds,  " holds codes of "},
      {texts::kMapperModelLengthEnd,    " bits."},
      {texts::kNeedUpdate,              "RequestHandler: processDatabaseUpdateIfNecessary: Need to update database ("},
      {texts::kStepFailed,              "RequestHandler: processDatabaseUpdateIfNecessary: "},
      {texts::kGenericStepFailed,       "RequestHandler: processDatabaseUpdateIfNecessary: DatabaseOperation for "},
      {texts::kAddTask,                 "AsyncTaskMap: Add task "},
      {texts::kRemoveTask,              "AsyncTaskMap: Remove task "},
      {texts::kTaskMapSize,             ". New task map size: "},
      {texts::kTaskInvalid,             "AsyncTaskMap: Asynchronous task is invalid"},
      {texts::kTaskUnknown,             "AsyncTaskMap: Asynchronous task is unknown "},
      {texts::kTaskLog,                 "RequestHandler: Asynchronous task "},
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
      {texts::kRepairDescriptorCount,   "RequestHandler: RepairBitcodesRequest: Unexpected number of descriptors for feature type: "},
      {texts::kRepairImageId,           " and imageId "},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// The convention's texts come from the class names; a namespace or a
// template argument in the name would change every failure text.
TEST(CoreTextsTest, ConventionNamesRequestsAndOperationsByTheirClassNames) {
  EXPECT_EQ((operationFailurePrefix<messages::GetFileUrisByIdsRequest,
                                    database::operations::GetFileUrisByIdsOperation>()),
            "RequestHandler: GetFileUrisByIdsRequest: GetFileUrisByIdsOperation: ");
  auto const reply = succeeded<messages::LoadResourcesRequest>();
  auto const& status = dynamic_cast<messages::StatusReply const&>(*reply);
  EXPECT_EQ(status.statusCode(), 0u);
  EXPECT_EQ(status.description(), "LoadResourcesRequest was successful");
}

}  // namespace
}  // namespace qor::tessiv::engine
