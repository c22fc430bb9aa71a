#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qor/algorithms/segmentation/RegionType.hpp"
#include "qor/tessiv/configuration/FeatureThresholds.hpp"
#include "qor/tessiv/engine/Status.hpp"
#include "qor/tessiv/engine/TaggerUpdateAnnotationsMode.hpp"
#include "qor/tessiv/engine/Visitor.hpp"
#include "qor/tessiv/engine/core/AsyncTaskMap.hpp"
#include "qor/tessiv/engine/core/EngineTransaction.hpp"
#include "qor/tessiv/engine/core/FaceRegions.hpp"
#include "qor/tessiv/engine/core/RetrievalSessionManager.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::algorithms {
class Module;
namespace fe {
class FeatureExtractor;
}  // namespace fe
namespace mapping::bitcodes {
class Mapper;
}  // namespace mapping::bitcodes
namespace misc {
class ImageWrapper;
}  // namespace misc
namespace segmentation {
class Segmenter;
}  // namespace segmentation
namespace tagging {
class Tagger;
}  // namespace tagging
namespace text_encoder {
class TextEncoder;
}  // namespace text_encoder
}  // namespace qor::algorithms

namespace qor::tessiv::engine {

class AsyncTask;
class ImageAlias;
class ImageBase;
class LockedImagesSet;
class RegisteredImage;
class UnregisteredImage;

// The engine object: owns the loaded analysis plug-ins, the database
// transaction, the retrieval-session manager, the asynchronous tasks, the
// photo lock set and the lock that keeps ordinary requests apart from a
// reset. The engine API makes one per process and hands it every request
// through dispatch(request), which reaches the handle overload of the
// request's class.
//
// Besides the configured plug-ins it loads the built-in test doubles
// "UnitTestExtractor" and "UnitTestTagger" when the settings name them. Mapper
// models are read from "<plug-in folder>bitcodePlugins/<code table>.bc.model",
// where an empty plug-in path means the program's folder, as it does for the
// plug-ins themselves.
//
// Every handle overload follows one convention unless its comment says
// otherwise: it holds mutex_ shared for the whole call (reply included),
// applies the guards its request's row names (HandlerGuards.hpp: reset 117,
// database disabled 201, resources not loaded 127), runs database operations
// of which a failed one ends the request with 203 "RequestHandler: <Request>:
// <Operation>: <description>", and answers its reply type, or StatusReply(0,
// "<Request> was successful") when it has nothing to say. A TessivException
// becomes StatusReply(code, description), another std::exception
// StatusReply(1, what()). Only the default handler (116, reached by a
// request class that has no overload of its own) lets an exception out.
//
// States: ready (resources loaded, or not yet with lazy resource creation)
// and reset (guarded requests answer 117) until reinitialize(). reset() and
// reinitialize() take mutex_ exclusively and wait for running requests and
// tasks, holding back requests that arrive meanwhile (gate_); task threads
// hold mutex_ shared for their whole work. Lock order: gate_, mutex_, then
// the task map's lock, then a task's own lock; the photo lock
// set's mutex is never held while waiting; resourcesMutex_ only serialises
// resource loading. Requests may be dispatched from any number of threads.
//
// Transaction is the engine's EngineTransaction; the class is compiled once
// for it (extern template below). The header names the requests only through
// their family list (messages/RequestList.hpp): the request table is bound in
// src/RequestHandler.cpp, the one source that includes every request class,
// and each handler source includes the requests it handles. A caller of
// dispatch() includes the requests it builds and the replies it reads. The
// team's own helpers (the convention every handler follows, the pieces the
// searches share, the body of a task's thread, plug-in preparation) are
// plain functions over the EngineTransaction in the sources under src/.
template <class Transaction>
class RequestHandler : public Visitor<std::unique_ptr<messages::Reply>, messages::Request const> {
 public:
  using Reply = std::unique_ptr<messages::Reply>;
  // (plug-in name, (major version, minor version))
  using PluginInfo = database::operations::PluginVersion;
  using PluginInfoList = database::operations::PluginVersionList;
  using Work = std::function<Reply(AsyncTask&)>;
  using Segmenters = std::vector<std::shared_ptr<algorithms::segmentation::Segmenter>>;
  using FeatureExtractors = std::vector<std::shared_ptr<algorithms::fe::FeatureExtractor>>;
  using TextEncoders = std::vector<std::shared_ptr<algorithms::text_encoder::TextEncoder>>;
  using Taggers = std::vector<std::shared_ptr<algorithms::tagging::Tagger>>;
  using Mappers = std::map<std::string, std::shared_ptr<algorithms::mapping::bitcodes::Mapper>>;

  // Calls the handle overload of a request's class; refuses to compile for a
  // listed request without an overload of its own.
  struct VisitInvoker {
    template <class V, class T, class... Args>
    static Reply invoke(V& handler, T& request, Args&&...) {
      static_assert(
          requires(OwnOverload<T> own) { handler.handle(own); },
          "RequestHandler: a listed request has no handle overload of its own");
      return handler.handle(request);
    }
  };

  // Points the connection pool at the configured database, loads the
  // configured plug-ins (Configuration::instance()), initialises the engine
  // (initialize()) and the image loader with the plug-in folder.
  // Whatever a step throws leaves the constructor; no handler exists then.
  RequestHandler();
  // Cancels and joins the remaining tasks first (their threads hold mutex_),
  // then releases the rest.
  ~RequestHandler();
  RequestHandler(RequestHandler const&) = delete;
  RequestHandler& operator=(RequestHandler const&) = delete;

  // --- Life cycle (src/Initialization.cpp, src/LifeCycle.cpp) -------------

  // Checks and updates the database, prepares and registers the plug-ins,
  // reads thresholds and mapper models, loads resources unless lazy. Runs in
  // the constructor and in reinitialize(); not transactional. Throws
  // TessivException 203, 205 (a control table is missing), 100 for a mapper
  // model whose codes or levels are of another width than its code table's,
  // and the errors of the update steps, the thresholds parser, the plug-ins,
  // the configuration and loadResources().
  void initialize();
  // Creates the configured networks and loads every plug-in's resources,
  // once; returns at once when done. Then, since an extractor may learn its
  // descriptors' length only from its resources, throws TessivException 100
  // for a mapper model that takes descriptors of another length than its
  // feature's extractor gives. Serialised on resourcesMutex_; an exception
  // leaves resources not loaded and the next call starts again.
  void loadResources();
  // Cancels every task, waits for running requests and tasks, stops the
  // session collector, closes the database pool and releases the plug-ins.
  // Throws 117 when already reset.
  void reset();
  // Reopens the pool on the configured database, reloads the plug-ins and
  // initialises again. Throws 120 when not reset; a failure leaves the
  // handler reset, and reinitialize() may be called again.
  void reinitialize();

  // --- Database update steps (src/DatabaseUpdates.cpp) -------------------

  // Runs, in order, every schema step the database layer's plan finds
  // missing among `processedUpdates`, each in one transaction with its
  // marker. Throws 206 naming the first missing marker when
  // `performAutomaticUpdates` is false, 207 when a step's operation fails
  // (the steps before it stay applied), and the transaction's own errors.
  void processDatabaseUpdatesIfNecessary(bool performAutomaticUpdates,
                                         std::vector<std::string> const& processedUpdates,
                                         Transaction& transaction);

  // --- Shared checks and lookups (src/Checks.cpp) ------------------------

  void throwIfReset() const;                                            // 117
  void throwIfDatabaseDisabled() const;                                 // 201
  void throwIfResourcesNotLoaded() const;                               // 127
  void checkSegmenterType(std::string const& type) const;               // 100
  void checkFeatureTypes(std::vector<std::string> const& types) const;  // 100, first unknown
  void checkTaggerTypes(std::vector<std::string> const& types) const;   // 100, first unknown
  typename FeatureExtractors::iterator findFeatureExtractor(std::string const& type);  // 100
  typename Segmenters::iterator findSegmenter(std::string const& type);                // 100

  // The (name, version) of every selected plug-in: segmenters, automated
  // taggers, then feature extractors each followed by its hash mapper. An
  // empty `names` selects all; a mapper goes with its extractor.
  PluginInfoList getPluginInfos(std::deque<std::string> const& names) const;

  // --- Asynchronous tasks (src/handlers/TaskHandlers.cpp) ----------------

  // Puts a new task of `type` into the task map and starts its thread, which
  // waits for mutex_ (shared), ends canceled (state 3) when the task was
  // canceled meanwhile (a reset cancels every task, those started while it
  // runs included), and otherwise runs `work` and stores its reply
  // (a TessivException 602 from it cancels the task, any other error becomes
  // its StatusReply). Returns the task's id. When no thread can be started
  // the task is removed again and the std::system_error passes on.
  unsigned long long handleAsynchronously(AsyncTaskType const& type, Work work);

  Reply handle(messages::GetAsyncTaskStatusRequest const& request);  // guard: reset
  Reply handle(messages::CancelAsyncTaskRequest const& request);     // guard: reset
  Reply handle(messages::GetAsyncTaskResultRequest const& request);  // guard: reset

  // --- Requests without work of their own ---------------------------------

  // The default handler: throws TessivException 116 with the request's type
  // name. Reached by request types without a handler.
  Reply handle(messages::Request const& request);
  // StatusReply(1, description); takes no lock, applies no guard.
  Reply handle(messages::InvalidRequest const& request);

  // --- Plug-ins and resources (src/handlers/PluginHandlers.cpp) ----------

  Reply handle(messages::GetPluginVersionInformationRequest const& request);  // guard: reset
  Reply handle(messages::LoadResourcesRequest const& request);                // guard: reset
  Reply handle(messages::UpdateTaggerRequest const& request);
  Reply handle(messages::RemovePluginsRequest const& request);

  // --- Database maintenance (src/handlers/MaintenanceHandlers.cpp) -------

  Reply handle(messages::OptimizeDatabaseRequest const& request);
  // Writes the copy to a new file beside the destination and renames it over
  // the destination once complete; refuses the live database files (401).
  Reply handle(messages::BackupDatabaseRequest const& request);
  Reply handle(messages::CheckDatabaseIntegrityRequest const& request);
  Reply handle(messages::GetUpdateStepsRequest const& request);
  Reply handle(messages::AddUpdateStepRequest const& request);
  Reply handle(messages::GetTessivInfoRequest const& request);

  // --- Bitcode repair (src/handlers/BitcodeRepairHandlers.cpp) -----------

  Reply handle(messages::RepairBitcodesRequest const& request);
  // No guard: with the database disabled the count is 0.
  Reply handle(messages::GetNumberOfImagesRequiringBitcodeRepairRequest const& request);
  // The repair itself, on the task's thread or the request's: recomputes the
  // code of every listed photo, taking each off the list. 105, 2, 203, 602.
  Reply handleRepairBitcodesRequest(AsyncTask& task,
                                    messages::RepairBitcodesRequest const& request);

  // --- Annotation queries (src/handlers/AnnotationQueryHandlers.cpp) ----
  // Photos the database does not know are left out without a message.

  Reply handle(messages::GetAnnotationsRequest const& request);
  Reply handle(messages::GetAnnotationsByCustomIdsRequest const& request);
  Reply handle(messages::GetAnnotationListRequest const& request);
  Reply handle(messages::GetAnnotationsWithConfidencesRequest const& request);

  // --- Photo queries (src/handlers/ImageQueryHandlers.cpp) ---------------

  // Count mode (CountReply) or list mode (ImagesReply): 106 before any
  // database access for a list without term, randomisation or zero
  // quantity; 128 when nothing matches because no photo is registered; 100
  // for a re-sort feature without thresholds or re-sort threshold.
  Reply handle(messages::GetImagesRequest const& request);
  Reply handle(messages::GetImagesWithSpecialStatusRequest const& request);
  Reply handle(messages::GetErrorImagesRequest const& request);

  // --- File, id, folder and thumbnail queries (src/handlers/FileQueryHandlers.cpp)

  Reply handle(messages::GetFileUrisByIdsRequest const& request);
  Reply handle(messages::GetIdsByFileUrisRequest const& request);
  // 100 for a folder that is not a "file://" URI (case-sensitive).
  Reply handle(messages::GetImagesInDirectoryRequest const& request);
  // 100 with thumbnails disabled, before any access; 106 when no photo has one.
  Reply handle(messages::GetThumbnailsRequest const& request);
  Reply handle(messages::GetImagesRegistrationStatusRequest const& request);

  // --- Region queries (src/handlers/RegionQueryHandlers.cpp) -------------

  Reply handle(messages::GetRegionsRequest const& request);
  Reply handle(messages::GetRegionsIdsRequest const& request);
  Reply handle(messages::GetRegionsByIdsRequest const& request);
  // No guard: with the database disabled it answers 203
  // "GetRegionIdsOperation: Default description".
  Reply handle(messages::GetEntireImageRegionIdRequest const& request);

  // --- Annotation edits (src/handlers/AnnotationEditHandlers.cpp,
  //     src/handlers/AnnotationRemovalHandlers.cpp) ------------------------
  // Each checks everything it can before its first write; a failed write
  // keeps the writes before it.

  Reply handle(messages::AddAnnotationsRequest const& request);
  Reply handle(messages::ConfirmAnnotationsRequest const& request);
  Reply handle(messages::RemoveAnnotationRelationsRequest const& request);
  Reply handle(messages::RenameCustomAnnotationRequest const& request);
  Reply handle(messages::RemoveAnnotationsRequest const& request);
  Reply handle(messages::RemoveFaceRegionsRequest const& request);

  // --- Recommended tags (src/handlers/RecommendedTagsHandler.cpp) --------
  // Modes 1 and 2 hold every registered photo of the request in the photo
  // lock set until the answer; the database guard applies in modes 1 to 3.

  Reply handle(messages::GetRecommendedTagsRequest const& request);

  // --- Regions and descriptors on request (src/handlers/OnRequestHandlers.cpp)
  // A request that runs plug-ins checks first that resources are loaded.

  Reply handle(messages::CalculateRegionsRequest const& request);
  Reply handle(messages::GetDescriptorsRequest const& request);
  // Stores a region under the first free local index of its segmenter; a
  // face of the configured face segmenter with a photo to analyse also gets
  // its "FaceIdentityExtractor" descriptor.
  Reply handle(messages::AddRegionRequest const& request);

  // --- Similarity searches (src/handlers/SimilarImagesHandler.cpp) -------
  // Failures answer "RequestHandler: <Request>: " + description
  // (src/SearchConvention.hpp); every session gets its timestamp when its
  // search ends, failed or not, so that it expires.

  Reply handle(messages::GetSimilarImagesRequest const& request);
  // (src/handlers/TextPromptHandler.cpp) The whole-image descriptors of a
  // feature type closest to its text encoder's descriptor of the prompt.
  Reply handle(messages::GetImagesByTextDescriptionRequest const& request);

  // --- Distance limits (src/handlers/DistanceLimitHandlers.cpp) ----------
  // Both answer with the prefix "RequestHandler: GetDistanceLimitRequest: ".

  Reply handle(messages::GetDistanceLimitRequest const& request);
  Reply handle(messages::ConvertDistanceLimitRequest const& request);

  // --- Duplicates (src/handlers/DuplicateHandlers.cpp) -------------------
  // Inline or as a task (AsyncTaskIdReply). Photos without a custom id take
  // no part in duplicate finding; files that cannot be digested join no
  // group of the filtering (they are named in imageErrors).

  Reply handle(messages::FindDuplicateImagesRequest const& request);
  Reply handle(messages::FilterDuplicateImagesByFileHashesRequest const& request);
  // The method of the request, on the task's thread or the request's: 100,
  // 1, 203 and 602 (also for an unknown method).
  Reply handleFindDuplicateImagesRequest(AsyncTask& task,
                                         messages::FindDuplicateImagesRequest const& request);

  // --- Image clustering (src/handlers/ImageClusteringHandler.cpp) --------
  // Regions of a segmenter grouped by their descriptors, largest group first.

  Reply handle(messages::ImageClusteringRequest const& request);

  // --- Image sorting (src/handlers/ImageSortingHandler.cpp) --------------
  // No guard; 1 "map::at:  key not found" for a photo the database does not
  // know, 203 for a failed read.

  Reply handle(messages::ImageSortingRequest const& request);

  // --- Face-region matching of a photo update (src/FaceMatching.cpp) -----

  // The faces of the configured face segmenter the user removed from the
  // photo, numbered from 0. 203 "RequestHandler:
  // GetRegionsDetachmentsOperation: " + description when they cannot be
  // read (never "none removed": the faces would come back), 124.
  ExistingFaceRegions getFaceRegionDetachments(RegisteredImage const& image);
  // New faces matched to existing ones of the same type overlapping by an
  // intersection over union above 0.5, the existing ones shifted by the
  // difference of the mean centres when both lists are equally long. An
  // existing face claimed twice gives no match at all.
  static FaceRegionMatches matchFaceRegionsWithExisting(NewFaceRegions const& newFaces,
                                                        ExistingFaceRegions const& existingFaces);
  // The new faces of the configured face segmenter in an analysis result
  // matched against the photo's stored ones of the given types.
  FaceRegionMatches matchFaceRegionsWithExisting(
      RegisteredImage const& image, database::operations::RegionFeaturesMap const& regionFeatures,
      std::vector<algorithms::segmentation::RegionType> const& regionTypes);
  // Old face-region ids to their successors after an update: a replaced id
  // to the stored region of the same segmenter and local index as its new
  // face, an id without successor to -1; ids still stored are left out.
  FaceRegionMapping getOldNewFaceRegionMapping(
      ImageBase const& image, std::vector<unsigned long long> const& oldIds,
      FaceRegionMatches const& exchangeRegions,
      database::operations::RegionFeaturesMap const& regionFeatures,
      std::vector<algorithms::segmentation::RegionType> const& regionTypes);

  // --- Automatic culling (src/handlers/AutoCullingHandler.cpp) ----------
  // No guard; the database is read only for the custom ids when asked.
  // Status 2 for refused amounts or no input, 203 for a failed custom-id read.

  Reply handle(messages::PerformAutoCullingRequest const& request);

  // --- Analysis of one photo (src/AnalysisPipeline.cpp) -----------------

  // Runs the plug-ins over the decoded photo: A every segmenter (or, without
  // `computeRegions`, the regions the photo holds), B the selected
  // extractors that no selected tagger feeds, C the selected automated
  // taggers, D the extractors fed by a tagger's intermediate results; each
  // stage in load order. Fills the caller's empty containers: the plug-ins
  // in finishing order, tags and region features by global region index.
  // A plug-in refusing the photo as too small (AlgorithmsException 100) is
  // skipped; any other failure leaves, the containers partly filled. A
  // descriptor for a region that does not exist throws 1 "RequestHandler:
  // processImage: Tried to add descriptor <name> for an unknown region".
  // Values that are not finite numbers are left out with their tag or
  // descriptor, and one line names their plug-ins and the photo by
  // `fileUri`, the file it was read from.
  // Reads only the plug-in lists: several photos may run at once.
  void processImage(algorithms::misc::ImageWrapper& image,
                    std::set<std::string> const& selectedTaggers,
                    std::set<std::string> const& selectedFeatureTypes, bool computeRegions,
                    std::deque<std::string>& processedPlugins,
                    database::operations::TaggingResultMap& taggingResultMap,
                    database::operations::RegionFeaturesMap& regionFeaturesMap,
                    std::string_view fileUri) const;

  // --- Registration, completion and update (src/handlers/RegistrationHandlers.cpp,
  //     src/handlers/UpdateHandler.cpp) -------------------------------------
  // Each photo is held in the photo lock set under its key (the alias when
  // the request has one and does not store the original) from before its
  // registered test until its status is filed. A TessivException 208, 209
  // or 210 ends the whole request; other failures become the photo's status.

  using ImageAliases = std::map<std::string, ImageAlias>;

  Reply handle(messages::RegisterImagesRequest const& request);
  Reply handle(messages::CompleteImagesRequest const& request);
  Reply handle(messages::UpdateImagesRequest const& request);
  // Analyses and stores one new photo (or only its whole-image region
  // without `analyze`), or completes it when already registered and asked.
  Status registerImage(UnregisteredImage const& image, ImageAliases const& aliases,
                       bool storeOriginal, bool analyze, bool autocomplete);
  // Runs the automated taggers and extractors the stored photo lacks.
  Status completeImage(RegisteredImage const& image, ImageAliases const& aliases,
                       bool storeOriginal);
  // Analyses a registered photo again (all plug-ins, or the selected ones on
  // its stored regions) and stores the results under each identity; the
  // face map gives old face-region ids their successors.
  std::pair<Status, FaceRegionMapping> updateImage(
      RegisteredImage const& image, ImageAliases const& aliases, bool storeOriginal,
      std::set<std::string> const& featureTypes, std::set<std::string> const& taggerTypes,
      std::set<std::string> const& taggerTypesToRemove, TaggerUpdateAnnotationsMode const& mode,
      std::set<std::string> const& taggerUpdateAnnotationsModeExcludedTaggerTypes,
      bool matchFaceRegions);

  // --- Deregistration and file moves (src/handlers/FileMoveHandlers.cpp) -
  // Folder URIs must begin with "file://" (case-sensitive, 100); listed
  // photos are held in the photo lock set while they are removed or renamed,
  // so no analysis of them writes meanwhile.

  Reply handle(messages::DeregisterImagesRequest const& request);
  Reply handle(messages::UpdateFileUrisRequest const& request);
  Reply handle(messages::UpdateFileUriRequest const& request);

  // --- Region rotation (src/handlers/RotationHandler.cpp) ----------------

  // Turns the stored faces of the face segmenter to each photo's new
  // orientation; the reply maps old region ids to new ones.
  Reply handle(messages::RotateRegionsForImagesRequest const& request);

  // --- Similar-faces search (src/handlers/SimilarFacesHandler.cpp) ------
  // The searches' convention (src/SearchConvention.hpp); a failed face
  // search answers 203 with its own text, without the request's prefix.

  Reply handle(messages::GetSimilarFacesRequest const& request);

 private:
  // Loads every configured plug-in, replacing what is loaded, and appends
  // the built-in test doubles the configuration names.
  void _loadPlugins();
  // Drops every loaded plug-in and all that _loadPlugins() and initialize()
  // derived from them (names, code tables, assignments, thresholds).
  void _releasePlugins();
  // The descriptor check of loadResources(); a length of 0 on either side
  // is not known and passes.
  void _checkMapperDescriptors() const;
  // mutex_ held exclusively, taken while holding gate_.
  struct ExclusiveLock {
    std::lock_guard<std::mutex> gate;
    std::unique_lock<std::shared_mutex> lock;
  };

  Transaction transaction_;
  Segmenters segmenters_;
  FeatureExtractors featureExtractors_;
  TextEncoders textEncoders_;
  Mappers bitcodeMappers_;
  std::map<std::string, std::string> bitcodeTableNames_;
  Taggers automatedTaggers_;
  Taggers recommendationTaggers_;
  std::vector<std::string> segmenterTypes_;
  std::vector<std::string> featureTypes_;
  std::vector<std::string> taggerTypes_;
  // The code table stems of the loaded feature types, as the photo update
  // and the region rotation hand them to their operations.
  std::vector<std::string> bitcodeMapperTypes_;
  std::map<std::string, std::set<std::string>> featureTaggerAssignments_;
  std::map<std::string, std::set<std::string>> taggerFeatureAssignments_;
  std::map<std::string, utility::FeatureThresholds> featureThresholds_;
  RetrievalSessionManager<Transaction> retrievalSessionManager_;
  AsyncTaskMap asyncTasks_;
  // Raised while a reset runs: tasks started then are canceled at once.
  std::atomic<bool> resetPending_{false};
  // Passed (locked and released) before mutex_ is taken shared, and held by
  // reset and reinitialisation while they wait for mutex_: requests that
  // arrive then wait behind them instead of keeping them out for ever.
  std::mutex gate_;
  // The handler lock: held shared by every request and task
  // (src/HandlerConvention.hpp), exclusively by reset and reinitialisation.
  mutable std::shared_mutex mutex_;
  bool isReset_ = false;
  std::mutex resourcesMutex_;
  std::atomic<bool> resourcesLoaded_{false};
  std::shared_ptr<LockedImagesSet> lockedImages_;
};

extern template class RequestHandler<EngineTransaction>;

}  // namespace qor::tessiv::engine
