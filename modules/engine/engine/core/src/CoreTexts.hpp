/*
 * Holds the engine core's fixed texts as std::string_view constants, plus small functions that
 * build whole sentences around values with std::to_string and operator+. A constant that ends in
 * ": " or a space is a prefix: the caller adds a value or an operation's own text after it. A
 * constant without such an ending is a whole sentence. A few entries are not messages at all but
 * table names, plug-in names and the engine version numbers, kept here so that every spelling
 * lives in one place. Each function wraps its std::string_view arguments in std::string, because
 * operator+ joins std::string and character literals but not std::string_view.
 */
#pragma once

// Every fixed text the engine core says, word for word: callers, peers and
// logs match on them. A text that ends in a value is written up to that value;
// a text with a value inside it is a function that returns the whole sentence.

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::tessiv::engine::texts {

// clang-format off
// The engine's log stream.
inline constexpr std::string_view kLogStream                  = "tessiv_log";

// The handler convention and the guards.
inline constexpr std::string_view kHandler                    = "RequestHandler: ";
// Colon and space, the same two characters that end most prefixes below.
inline constexpr std::string_view kSeparator                  = ": ";
// Paired with the next text: one asks for reinitialisation after a reset, the other for a reset
// after a reinitialisation, so the handler is expected to alternate between the two calls.
inline constexpr std::string_view kReset                      = "RequestHandler reset. Call reinitialization function first.";
inline constexpr std::string_view kAlreadyReinitialized       = "RequestHandler already reinitialized. Call reset function first.";
// A whole sentence ending in "!", so nothing is meant to follow it, unlike the prefixes around it.
inline constexpr std::string_view kDatabaseDisabled           = "RequestHandler: Database disabled!";
// Names both the request that loads resources and the setting under which they are loaded lazily,
// so the caller learns how to recover.
inline constexpr std::string_view kResourcesNotLoaded         = "RequestHandler: Resources not loaded! Perform LoadResourcesRequest first (lazyResourcesCreation is enabled).";

// Checks of plug-in names and lookups.
inline constexpr std::string_view kUnknownSegmenterType       = "RequestHandler: Unknown segmenter type: ";
// checkFeatureTypes uses this one when it validates a list of names; findFeatureExtractor uses
// kFeatureExtractorUnknown below for a single lookup, so the two failures stay distinguishable.
inline constexpr std::string_view kUnknownFeatureType         = "RequestHandler: Unknown feature type: ";
inline constexpr std::string_view kUnknownTaggerType          = "RequestHandler: Unknown tagger type: ";
// Different wording and a lower-case noun from the "Unknown ... type" texts above; each stays
// exactly as spelled because callers match the whole text.
inline constexpr std::string_view kFeatureExtractorUnknown    = "RequestHandler: feature extractor unknown: ";
inline constexpr std::string_view kSegmenterUnknown           = "RequestHandler: segmenter unknown: ";

// Checks of photos in the database.
inline constexpr std::string_view kStatusWithoutName          = "Image must contain either fileUri or customId";
// Same words as the text on the line above, except for the lower-case first letter; both spellings
// are kept because callers match them exactly.
inline constexpr std::string_view kRegisteredWithoutName      = "image must contain either fileUri or customId";
inline constexpr std::string_view kStatusNotRegistered        = "Image not registered";
// The number of results follows the trailing space.
inline constexpr std::string_view kUnexpectedStatusCount      = "Unexpected number of results in GetImagesAnalysisStatusOperation: ";
inline constexpr std::string_view kImageNotRegistered         = "Image is not registered: ";
inline constexpr std::string_view kImageNotAnalyzed           = "Image is not analyzed: ";
// Whole sentences that take no value.
inline constexpr std::string_view kNoImagesRegistered         = "No images are registered.";
inline constexpr std::string_view kNoImagesAnalyzed           = "No images are analyzed.";

// Initialisation.
inline constexpr std::string_view kVersionTable               = "tessiv_version_info";
// A table name, not a message, like kVersionTable above; tableMissing below builds the text for a
// table that is absent.
inline constexpr std::string_view kUpdateTable                = "database_update_info";
inline constexpr std::string_view kCheckTableFailed           = "RequestHandler: CheckTableExistenceOperation: ";
inline constexpr std::string_view kGetVersionsFailed          = "RequestHandler: GetTessivVersionInfosOperation: ";
// The constructor's name sits between the handler prefix and the operation's name, and the
// operation's own text follows.
inline constexpr std::string_view kAddVersionFailed           = "RequestHandler: RequestHandler(): AddTessivVersionInfoOperation: ";
inline constexpr std::string_view kVersionHistory             = "Tessiv Version History: ";
inline constexpr std::string_view kGetMarkersFailed           = "RequestHandler: GetDatabaseUpdateInfosOperation: ";
inline constexpr std::string_view kAddPluginFailed            = "RequestHandler: AddPluginOperation: ";
inline constexpr std::string_view kAddDescriptorTableFailed   = "RequestHandler: AddDescriptorTableOperation: ";
inline constexpr std::string_view kAddBitcodeTableFailed      = "RequestHandler: AddBitcodeTableOperation: ";
// Both names below begin with this prefix, so a test by prefix matches both of them.
inline constexpr std::string_view kUnitTestPrefix             = "UnitTest";
inline constexpr std::string_view kUnitTestExtractor          = "UnitTestExtractor";
inline constexpr std::string_view kUnitTestTagger             = "UnitTestTagger";

// Database update steps.
// Plug-ins some steps name, and the identifier step 22 records.
inline constexpr std::string_view kPictureTraitTagger         = "PictureTraitTagger";
// Plug-in names, not messages: DatabaseUpdates.cpp passes them to schema steps 16, 19 and 22, and
// leaves the scene content tagger out of step 20's list.
inline constexpr std::string_view kSceneContentTagger         = "SceneContentTagger";
inline constexpr std::string_view kColorPaletteTagger         = "ColorPaletteTagger";
inline constexpr std::string_view kSceneEmbeddingExtractor    = "SceneEmbeddingExtractor";
inline constexpr std::string_view kColorHistogramExtractor    = "ColorHistogramExtractor";
// Used twice by step 22: once as the step name in its failure text, and once as the identifier the
// operation records.
inline constexpr std::string_view kRepairHsvBitcodes          = "UpdateInitializeRepairHSVBitcodes";

// Asynchronous tasks.
inline constexpr std::string_view kTaskInvalid                = "AsyncTaskMap: Asynchronous task is invalid";
// The task's id follows the trailing space.
inline constexpr std::string_view kTaskUnknown                = "AsyncTaskMap: Asynchronous task is unknown ";
inline constexpr std::string_view kTaskFailedUnknown          = "RequestHandler: Asynchronous task failed with an unknown exception";
// Whole sentences that describe why a task's result cannot be taken.
inline constexpr std::string_view kTaskWrongType              = "Asynchronous task has a different type than requested";
inline constexpr std::string_view kTaskWasCanceled            = "Asynchronous task has been canceled";
inline constexpr std::string_view kTaskNotFinished            = "Asynchronous task has not finished yet";
// The id of the task being cancelled follows the trailing space.
inline constexpr std::string_view kCancelTask                 = "RequestHandler: CancelAsyncTaskRequest: Cancel asynchronous task ";

// The photo lock set and the session manager.
inline constexpr std::string_view kLockTimedOut               = "LockedImagesSet: timed out waiting for image ";
// A whole sentence; the next text instead ends with a space, and the session id follows it.
inline constexpr std::string_view kSessionManagerStopped      = "Calling newSession() on reset RetrievalSessionManager.";
inline constexpr std::string_view kCleanupSession             = "Cleanup session with id: ";

// Maintenance.
inline constexpr std::string_view kBackupRefused              = "RequestHandler: BackupDatabaseRequest: Backup failed. Can not remove existing destination file: ";
// Each of the three backup prefixes is followed by the file path concerned.
inline constexpr std::string_view kBackupTargetRefused        = "RequestHandler: BackupDatabaseRequest: Backup failed. Destination is not a regular file of this user: ";
inline constexpr std::string_view kBackupCannotCreate         = "RequestHandler: BackupDatabaseRequest: Backup failed. Can not create file: ";
inline constexpr std::string_view kBackupCopyReplaced         = "RequestHandler: BackupDatabaseRequest: Backup failed. The copy was replaced while it was written: ";
inline constexpr std::string_view kIntegrityFailed            = "RequestHandler: CheckDatabaseIntegrityRequest: ";
// The tagger's name follows the trailing space.
inline constexpr std::string_view kTaggerUnknown              = "RequestHandler: UpdateTaggerRequest: Tagger unknown ";
// Whole sentences; the removal request refuses these two kinds of plug-in by type.
inline constexpr std::string_view kRemoveSegmenters           = "RemovePluginsRequest is not implemented for segmenter types";
inline constexpr std::string_view kRemoveAutomatedTaggers     = "RemovePluginsRequest is not implemented for automated tagger types";

// Bitcode repair.
inline constexpr std::string_view kRepairNotAFeature          = "RequestHandler: RepairBitcodesRequest: Not a valid feature type: ";
// The feature type follows the text; the first repair prefix above names the other way a type can
// be refused.
inline constexpr std::string_view kRepairNoMapper             = "RequestHandler: RepairBitcodesRequest: Feature type has no assigned bitcode mapper: ";
// clang-format on

// Initialisation.
inline std::string tableMissing(std::string_view table) {
  // Repeats kCheckTableFailed as a literal. For example, tableMissing(kVersionTable) gives
  // "RequestHandler: CheckTableExistenceOperation: tessiv_version_info does not exist.".
  return "RequestHandler: CheckTableExistenceOperation: " + std::string(table) + " does not exist.";
}
// Followed by the operation's own text.
inline std::string addNamedPluginFailed(std::string_view plugin) {
  // Unlike kAddPluginFailed, the plug-in's name goes inside parentheses after the operation name.
  // For example, "X" gives "RequestHandler: AddPluginOperation(X): ".
  return "RequestHandler: AddPluginOperation(" + std::string(plugin) + "): ";
}
// A bitcode mapper's model lies beside the mapper plug-ins.
inline std::string mapperModelFile(std::string_view pluginBase, std::string_view table) {
  // No separator is inserted, so pluginBase must already end in one. For example, "/p/" and
  // "m_f_C8Q4" give "/p/bitcodePlugins/m_f_C8Q4.bc.model".
  return std::string(pluginBase) + "bitcodePlugins/" + std::string(table) + ".bc.model";
}
// A model whose codes do not fit its table: `what` (codes, levels) of
// another width.
inline std::string mapperModelBits(std::string_view modelFile, std::string_view what,
                                   unsigned long long modelBits, std::string_view table,
                                   unsigned long long tableBits) {
  // For example, ("a.bc.model", "codes", 32, "t", 64) gives "RequestHandler: The mapper model
  // a.bc.model makes codes of 32 bits, but its code table t holds codes of 64 bits.".
  return "RequestHandler: The mapper model " + std::string(modelFile) + " makes " +
         std::string(what) + " of " + std::to_string(modelBits) + " bits, but its code table " +
         std::string(table) + " holds " + std::string(what) + " of " + std::to_string(tableBits) +
         " bits.";
}
// Fixes `what` to "codes" for a mismatch in code width.
inline std::string mapperModelLength(std::string_view modelFile, unsigned long long modelBits,
                                     std::string_view table, unsigned long long tableBits) {
  return mapperModelBits(modelFile, "codes", modelBits, table, tableBits);
}
// Fixes `what` to "levels" for a mismatch in level width.
inline std::string mapperModelLevels(std::string_view modelFile, unsigned long long modelBits,
                                     std::string_view table, unsigned long long tableBits) {
  return mapperModelBits(modelFile, "levels", modelBits, table, tableBits);
}
// Reports a mismatch in descriptor length, not in bits: the model's input length is set against
// the length of the descriptors from the extractor that fills the table.
inline std::string mapperModelDescriptors(std::string_view modelFile, unsigned long long length,
                                          std::string_view table, std::string_view extractor,
                                          unsigned long long extractorLength) {
  return "RequestHandler: The mapper model " + std::string(modelFile) + " takes descriptors of " +
         std::to_string(length) + " values, but its code table " + std::string(table) +
         " is filled from " + std::string(extractor) + ", whose descriptors hold " +
         std::to_string(extractorLength) + " values.";
}

// Stored file URIs brought to their canonical spelling.
inline std::string spellingFolded(std::string_view fileUri, unsigned long long imageId,
                                  unsigned long long keptId, std::string_view canonical) {
  // For example, ("A.jpg", 7, 3, "a.jpg") says photo 7, stored as "A.jpg", is removed because
  // photo 3 holds the same file as "a.jpg" and keeps its results.
  return "RequestHandler: Photo " + std::to_string(imageId) + " stored as \"" +
         std::string(fileUri) + "\" is removed: photo " + std::to_string(keptId) +
         " holds the same file as \"" + std::string(canonical) + "\" and keeps its results.";
}
inline std::string spellingKept(std::string_view fileUri, unsigned long long imageId,
                                unsigned long long holderId, std::string_view canonical) {
  // holderId appears twice: once as the photo that holds the canonical file, and once as the photo
  // that requests by file URI will now find.
  return "RequestHandler: Photo " + std::to_string(imageId) + " keeps its stored file URI \"" +
         std::string(fileUri) + "\": photo " + std::to_string(holderId) +
         " holds the same file as \"" + std::string(canonical) +
         "\" and each has results of its own. Requests by file URI find photo " +
         std::to_string(holderId) + ".";
}
// Reports how many stored URIs were rewritten, for example 5 gives "RequestHandler: 5 stored file
// URIs brought to their canonical spelling.".
inline std::string spellingsRespelled(std::size_t count) {
  return "RequestHandler: " + std::to_string(count) +
         " stored file URIs brought to their canonical spelling.";
}

// Database update steps.
inline std::string needUpdate(std::string_view marker) {
  // DatabaseUpdates.cpp passes the marker of the first pending step, so the text names only where
  // the update would begin.
  return "RequestHandler: processDatabaseUpdateIfNecessary: Need to update database (" +
         std::string(marker) + ").";
}
// Failure prefixes of a step, named by its marker or by its own name; the
// operation's text follows them.
inline std::string genericStepFailed(std::string_view marker) {
  // Used by steps built with _generic, whose failures name the marker rather than the operation.
  return "RequestHandler: processDatabaseUpdateIfNecessary: DatabaseOperation for " +
         std::string(marker) + ": ";
}
inline std::string stepFailed(std::string_view step) {
  // Used by steps built with _namedStep and _writtenOut, which name the step or the operation's
  // class.
  return "RequestHandler: processDatabaseUpdateIfNecessary: " + std::string(step) + ": ";
}

// Asynchronous tasks; `event` is one of the three below.
inline constexpr std::string_view kTaskStarted = "Started";
inline constexpr std::string_view kTaskCanceled = "Canceled";
inline constexpr std::string_view kTaskFinished = "Finished";
// For example, (12, kTaskFinished) gives "RequestHandler: Asynchronous task 12: Finished".
inline std::string taskEvent(unsigned long long id, std::string_view event) {
  return "RequestHandler: Asynchronous task " + std::to_string(id) + ": " + std::string(event);
}
// mapSize is the size after the task was added, or after it was removed in taskRemoved below.
inline std::string taskAdded(unsigned long long id, unsigned long long mapSize) {
  return "AsyncTaskMap: Add task " + std::to_string(id) +
         ". New task map size: " + std::to_string(mapSize);
}
inline std::string taskRemoved(unsigned long long id, unsigned long long mapSize) {
  return "AsyncTaskMap: Remove task " + std::to_string(id) +
         ". New task map size: " + std::to_string(mapSize);
}

// The reply of a request that succeeded, named by the request's class.
inline std::string wasSuccessful(std::string_view requestClass) {
  // For example, "XRequest" gives "XRequest was successful".
  return std::string(requestClass) + " was successful";
}

// Bitcode repair.
inline std::string repairDescriptorCount(std::string_view featureType, unsigned long long imageId) {
  // The two adjacent literals are joined at compile time into one literal ending in "feature type:
  // ". This must happen before any operator+, because two character pointers cannot be added.
  return "RequestHandler: RepairBitcodesRequest: Unexpected number of descriptors for feature "
         "type: " +
         std::string(featureType) + " and imageId " + std::to_string(imageId);
}

// The engine version written into an empty version history.
inline constexpr unsigned kEngineVersionMajor = 1;
// Used together with kEngineVersionMajor; the pair is written as it stands only when the version
// history is empty.
inline constexpr unsigned kEngineVersionMinor = 6589;

}  // namespace qor::tessiv::engine::texts
