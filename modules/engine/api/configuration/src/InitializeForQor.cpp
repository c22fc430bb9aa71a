/*
 * Turns an Edition and the caller's InitializationData into an ApiInitializer. Under the recursive
 * InitializationParams mutex, buildApiInitializer first fills the shared tables for the edition's
 * data folder and then reads the singleton. It merges the plug-in name lists into one loaded set
 * and filters the static parameter, assignment and task tables below to rows of loaded plug-ins,
 * resolving nullptr network names to the edition's face-identity network. It then keeps network
 * parameters only for networks that some kept assignment names. Every other constructor argument
 * is fixed here or taken from the edition.
 */
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

#include "Edition.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/tessiv/configuration/InitializationParams.hpp"
#include "qor/tessiv/configuration/InitializeForQorCommon.hpp"

namespace qor::tessiv::api::initialization {

namespace {

// The user name passes through to a database server; the SQLite access does
// not use it. The password is never compiled in.
constexpr char kDatabaseUsername[] = "tessivuser";
// Read on each build through std::getenv; when the variable is unset, the password is an empty
// string.
constexpr char kPasswordVariable[] = "TESSIV_DATABASE_PASSWORD";

// clang-format off
char const* const kFeatureTypes[]     = {"SceneEmbeddingExtractor", "ColorHistogramExtractor",
                                         "FaceIdentityExtractor", "ExternalFaceExtractor"};
// These fixed lists are loaded by every edition; only the segmenters and recommendation taggers
// come from the Edition.
char const* const kAutomatedTaggers[] = {"AppealTagger", "SceneContentTagger", "ColorPaletteTagger",
                                         "PictureTraitTagger", "PortraitTagger"};
char const* const kTextEncoders[]     = {"PromptEncoder"};
char const* const kDistanceMeasures[] = {"cosineDistance", "sqEuclideanDistance",
                                         "sqEuclideanIgnoreNegativesDistance"};
char const* const kBitcodeMappers[]   = {"LevelHashMapper", "LevelHashMapperNormalized"};
char const* const kBitcodeMeasures[]  = {"matchHashes"};

// A parameter value that names a file is relative to the data folder.
struct ParameterRow {
  char const* plugin;
  char const* key;
  char const* value;
  // When set, the value is appended directly to the data folder, e.g. "/p/data/" +
  // "AppealTagger/labels.xml". With DataFolder::PLUGIN_PATH the folder is pluginPath as given, so
  // the join forms a path only if pluginPath ends in a separator.
  bool file;
};
// Shared by the landmark rows of four plug-ins, so they all point at the same model file.
constexpr char kLandmarks[] = "FaceRegionSegmenter/face_landmark_detector/shape_predictor_68_face_landmarks.dat";
// Filtered by plug-in at build time; a repeated plugin and key pair would keep the later row's
// value, since the assignment overwrites.
ParameterRow const kPluginParameters[] = {
  {"SceneEmbeddingExtractor", "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"ColorHistogramExtractor", "PCA_FILE",              "ColorHistogramExtractor/HSV_pca.yaml",                 true},
  {"ColorHistogramExtractor", "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"ColorHistogramExtractor", "NINE_CELL_SEGMENTER",   "NineCellSegmenter",                                    false},
  {"AppealTagger",            "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"AppealTagger",            "LABELS",                "AppealTagger/labels.xml",                              true},
  {"SceneContentTagger",      "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"SceneContentTagger",      "LABELS",                "SceneContentTagger/labels.xml",                        true},
  {"SceneContentTagger",      "DETECTOR_OUTPUT_INFO",  "SceneContentTagger/detection/detector_output_info.json", true},
  // The colour palette tagger's files lie under "ColorTagger", not its own name.
  {"ColorPaletteTagger",      "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"ColorPaletteTagger",      "LABELS",                "ColorTagger/labels.xml",                               true},
  {"ColorPaletteTagger",      "LUT",                   "ColorTagger/lut.flt",                                  true},
  {"PictureTraitTagger",      "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"PictureTraitTagger",      "LABELS",                "PictureTraitTagger/labels.xml",                        true},
  {"FaceRegionSegmenter",     "LANDMARK_DETECTOR",     kLandmarks,                                             true},
  {"FaceIdentityExtractor",   "FACE_REGION_SEGMENTER", "FaceRegionSegmenter",                                  false},
  {"FaceIdentityExtractor",   "LANDMARK_DETECTOR",     kLandmarks,                                             true},
  {"ExternalFaceExtractor",   "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"PortraitTagger",          "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"PortraitTagger",          "FACE_REGION_SEGMENTER", "FaceRegionSegmenter",                                  false},
  {"PromptEncoder",           "VOCAB",                 "PromptEncoder/bpe_simple_vocab_16e6.txt.gz",           true},
  {"FocusCheckTagger",        "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"FocusCheckTagger",        "LABELS",                "FocusCheckTagger/labels.xml",                          true},
  {"FocusCheckTagger",        "FACE_REGION_SEGMENTER", "FaceRegionSegmenter",                                  false},
  {"FocusCheckTagger",        "LANDMARK_DETECTOR",     kLandmarks,                                             true},
  {"BlurLevelTagger",         "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"BlurLevelTagger",         "LABELS",                "BlurLevelTagger/labels.xml",                           true},
  {"BlurLevelTagger",         "FACE_REGION_SEGMENTER", "FaceRegionSegmenter",                                  false},
  {"BlurLevelTagger",         "LANDMARK_DETECTOR",     kLandmarks,                                             true},
  {"BrightnessTagger",        "WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter",                                  false},
  {"BrightnessTagger",        "LABELS",                "BrightnessTagger/labels.xml",                          true},
};

// nullptr stands for the edition's face-identity network.
constexpr char const* kFaceIdentity = nullptr;
struct AssignmentRow {
  char const* plugin;
  char const* network;
};
// Each plug-in collects a set of network names, so a network listed twice for one plug-in is kept
// once. kFaceIdentity rows become faceIdentifierResNet or faceIdentifierEfficientNet.
AssignmentRow const kNetworkAssignments[] = {
  {"SceneEmbeddingExtractor", "sceneEmbeddingExtractor"},
  {"AppealTagger",            "sceneEmbeddingExtractor"},
  {"AppealTagger",            "aestheticsClassifier"},
  {"SceneContentTagger",      "sceneEmbeddingExtractor"},
  {"SceneContentTagger",      "semanticGlobalClassifiers"},
  {"SceneContentTagger",      "semanticLocalClassifiers"},
  {"SceneContentTagger",      "semanticDetectorClassifiers"},
  {"SceneContentTagger",      "semanticBirdClassifiers"},
  {"SceneContentTagger",      "semanticPeopleClassifiers"},
  {"SceneContentTagger",      "semanticDetector"},
  {"SceneContentTagger",      "semanticSpecializedPeopleClassifiers"},
  {"FaceRegionSegmenter",     "faceDetector"},
  {"FaceRegionSegmenter",     "largeFaceDetector"},
  {"FaceRegionSegmenter",     "faceVerifier"},
  {"FaceIdentityExtractor",   kFaceIdentity},
  {"PortraitTagger",          "faceClassifier"},
  {"PortraitTagger",          kFaceIdentity},
  {"FocusCheckTagger",        "smallFaceFocusClassifier"},
  {"PromptEncoder",           "promptEncoder"},
};

struct TaskRow {
  char const* plugin;
  char const* task;
  char const* network;
};
// Keyed by the pair of plug-in and task, each naming one network; the face-identity rows resolve
// as the assignments do.
TaskRow const kNetworkTasks[] = {
  {"AppealTagger",          "FEATURE_EXTRACTION",              "sceneEmbeddingExtractor"},
  {"AppealTagger",          "AESTHETICS_CLASSIFIER",           "aestheticsClassifier"},
  {"SceneContentTagger",    "FEATURE_EXTRACTION",              "sceneEmbeddingExtractor"},
  {"SceneContentTagger",    "GLOBAL_CLASSIFIERS",              "semanticGlobalClassifiers"},
  {"SceneContentTagger",    "LOCAL_CLASSIFIERS",               "semanticLocalClassifiers"},
  {"SceneContentTagger",    "DETECTOR_CLASSIFIERS",            "semanticDetectorClassifiers"},
  {"SceneContentTagger",    "BIRD_CLASSIFIERS",                "semanticBirdClassifiers"},
  {"SceneContentTagger",    "PEOPLE_CLASSIFIERS",              "semanticPeopleClassifiers"},
  {"SceneContentTagger",    "DETECTOR",                        "semanticDetector"},
  {"SceneContentTagger",    "SPECIALIZED_PEOPLE_CLASSIFIERS",  "semanticSpecializedPeopleClassifiers"},
  {"FaceRegionSegmenter",   "FACE_DETECTION",                  "faceDetector"},
  {"FaceRegionSegmenter",   "LARGE_FACE_DETECTION",            "largeFaceDetector"},
  {"FaceRegionSegmenter",   "FACE_VERIFICATION",               "faceVerifier"},
  {"FaceIdentityExtractor", "FACE_IDENTIFICATION",             kFaceIdentity},
  {"PortraitTagger",        "FACE_CLASSIFICATION",             "faceClassifier"},
  {"PortraitTagger",        "FACE_IDENTIFICATION",             kFaceIdentity},
  {"FocusCheckTagger",      "SMALL_FACE_FOCUS_CLASSIFICATION", "smallFaceFocusClassifier"},
};

using P = InitializationParams;
// Pointers to the singleton's network entries, read through params after the tables are prepared.
// A network not listed here never gets parameters, even when it is assigned.
NetworkEntry P::* const kNetworkEntries[] = {
  &P::aestheticsClassifierParameters,       &P::sceneEmbeddingExtractorParameters,
  &P::promptEncoderParameters,              &P::semanticGlobalClassifiersParameters,
  &P::semanticLocalClassifiersParameters,   &P::semanticDetectorClassifiersParameters,
  &P::semanticBirdClassifiersParameters,    &P::semanticPeopleClassifiersParameters,
  &P::semanticDetectorParameters,           &P::semanticSpecializedPeopleClassifiersParameters,
  &P::faceDetectorParameters,               &P::largeFaceDetectorParameters,
  &P::faceVerifierParameters,               &P::faceClassifierParameters,
  &P::faceIdentifierEfficientNetParameters, &P::faceIdentifierResNetParameters,
  &P::smallFaceFocusClassifierParameters,
};
// clang-format on

template <class Range>
ApiInitializer::Names _names(Range const& range) {
  // Copies the C strings of a fixed array into a Names value through its iterator-range
  // constructor.
  return ApiInitializer::Names(std::begin(range), std::end(range));
}

std::string _password() {
  char const* const password = std::getenv(kPasswordVariable);
  // The null check is needed, since building a std::string from a null pointer is undefined.
  return password != nullptr ? password : "";
}

// The shared tables made for `folder`, in the edition's order.
void _prepareTables(Edition const& edition, std::string const& folder) {
  // Wrapped in a lambda so the one call can sit before or after the thresholds paths without being
  // written twice.
  auto const networks = [&] {
    _initializeNeuralNetParameter(_getNeuralNetPaths(folder, InferenceEngine::CORE_ML),
                                  InferenceEngine::CORE_ML);
  };
  // Exactly one of the two calls runs, chosen by networksFirst: kUnitTest puts the networks first,
  // the others last.
  if (edition.networksFirst) networks();
  _initializeFeatureThresholdsFilePaths(folder);
  if (!edition.networksFirst) networks();
}

}  // namespace

ApiInitializer buildApiInitializer(Edition const& edition, InitializationData const& data) {
  if (!edition.announcement.empty()) {
    // std::endl flushes, so the line is out before any later work, including taking the lock.
    std::cout << edition.announcement << std::endl;
  }
  // usableProcessors is called only for editions with threadsFromHardware; the others always load
  // with one thread.
  std::uint32_t const initializationThreads =
      edition.threadsFromHardware ? independent::usableProcessors() : 1;
  // For pluginPath "/p", PLUGIN_PATH_DATA gives "/p/data/" and PLUGIN_PATH gives "/p".
  std::string const folder = edition.dataFolder == Edition::DataFolder::PLUGIN_PATH_DATA
                                 ? data.pluginPath + "/data/"
                                 : data.pluginPath;
  bool const resNet = edition.faceIdentity == Edition::FaceIdentity::RES_NET;
  // The resolved name replaces every kFaceIdentity row; resNet also picks the face-identity
  // thresholds file passed at the end.
  std::string const faceIdentity = resNet ? "faceIdentifierResNet" : "faceIdentifierEfficientNet";

  // Held until the function returns, so preparing the tables, reading them through params and
  // copying the thresholds paths into the result happen with no other locker in between. Because
  // the mutex is recursive, a thread that already holds it can call in again without deadlock.
  std::lock_guard lock(InitializationParams::mutex());
  _prepareTables(edition, folder);
  // Taken after _prepareTables, so the entries and thresholds paths read below belong to this
  // folder.
  InitializationParams const& params = InitializationParams::getInstance();

  // Not const, unlike the fixed lists, because both are moved into the constructor.
  ApiInitializer::Names segmenters(edition.segmenters.begin(), edition.segmenters.end());
  ApiInitializer::Names recommendationTaggers(edition.recommendationTaggers.begin(),
                                              edition.recommendationTaggers.end());
  ApiInitializer::Names const featureTypes = _names(kFeatureTypes);
  ApiInitializer::Names const automatedTaggers = _names(kAutomatedTaggers);
  ApiInitializer::Names const textEncoders = _names(kTextEncoders);
  // The union of every list a plug-in can be loaded from. For kVelto, PortraitTagger stays loaded
  // through the automated taggers even though its recommendation list is empty.
  std::set<std::string> loaded;
  for (ApiInitializer::Names const* list : std::initializer_list<ApiInitializer::Names const*>{
           &segmenters, &featureTypes, &textEncoders, &automatedTaggers, &recommendationTaggers}) {
    loaded.insert(list->begin(), list->end());
  }

  ApiInitializer::PluginParameters pluginParameters;
  for (ParameterRow const& row : kPluginParameters) {
    // A plug-in missing from every list gets no parameters, e.g. FocusCheckTagger, BlurLevelTagger
    // and BrightnessTagger for kVelto.
    if (!loaded.contains(row.plugin)) continue;
    pluginParameters[row.plugin][row.key] = row.file ? folder + row.value : row.value;
  }
  ApiInitializer::NameSetMap networkAssignments;
  for (AssignmentRow const& row : kNetworkAssignments) {
    if (!loaded.contains(row.plugin)) continue;
    // Comparing the pointer with kFaceIdentity, not the text, picks out the placeholder rows.
    networkAssignments[row.plugin].insert(row.network != kFaceIdentity ? row.network
                                                                       : faceIdentity);
  }
  ApiInitializer::NeuralNetTasks networkTasks;
  for (TaskRow const& row : kNetworkTasks) {
    if (!loaded.contains(row.plugin)) continue;
    // A second row for the same plug-in and task would replace the first.
    networkTasks[{row.plugin, row.task}] =
        row.network != kFaceIdentity ? row.network : faceIdentity;
  }
  std::set<std::string> assigned;
  // assigned gathers names across plug-ins, so a network shared by several plug-ins, such as
  // sceneEmbeddingExtractor, appears once.
  for (auto const& [plugin, networks] : networkAssignments) {
    assigned.insert(networks.begin(), networks.end());
  }
  ApiInitializer::NeuralNetParameters networkParameters;
  for (NetworkEntry P::*member : kNetworkEntries) {
    NetworkEntry const& entry = params.*member;
    // An entry is kept only when its first member matches a name gathered in assigned, so the
    // networks of plug-ins that are not loaded drop out.
    if (assigned.contains(entry.first)) networkParameters.insert(entry);
  }

  ApiInitializer::NameMap reSortAssignments;
  std::string tagRetrievalReSort;
  // Without reSort, the map and the tag-retrieval re-sort name stay empty when passed on.
  if (edition.reSort) {
    reSortAssignments = {{"SceneEmbeddingExtractor", "ColorHistogramExtractor"},
                         {"ColorHistogramExtractor", "ColorHistogramExtractor"}};
    tagRetrievalReSort = "ColorHistogramExtractor";
  }

  // The arguments follow the constructor's order. The non-const lists and maps built above are
  // moved, and the thresholds file paths are copied out of params while the lock is still held.
  return ApiInitializer(
      /*sessionCleanupInterval=*/180, data.databaseHostAddress, data.databaseTcpPort,
      data.databaseName, kDatabaseUsername, _password(), /*databaseEnabled=*/true,
      data.performAutomaticDatabaseUpdates, edition.lazyResourceCreation, initializationThreads,
      /*minimumImageDimension=*/224, edition.minimumPreviewDimensionRaw,
      edition.minimumPreviewDimensionDng, edition.shallCreateThumbnails, std::move(segmenters),
      featureTypes, textEncoders, _names(kDistanceMeasures),
      {{"SceneEmbeddingExtractor", "cosineDistance"},
       {"ColorHistogramExtractor", "sqEuclideanDistance"},
       {"FaceIdentityExtractor", "sqEuclideanDistance"},
       {"ExternalFaceExtractor", "sqEuclideanIgnoreNegativesDistance"}},
      {{"SceneEmbeddingExtractor", "PromptEncoder"}},
      {{"SceneEmbeddingExtractor", params.sceneEmbeddingExtractorThresholdsFile},
       {"ColorHistogramExtractor", params.colorHistogramExtractorThresholdsFile},
       {"FaceIdentityExtractor", resNet ? params.faceIdentityExtractorZkThresholdsFile
                                        : params.faceIdentityExtractorThresholdsFile}},
      std::move(tagRetrievalReSort), std::move(reSortAssignments), /*reSortLimit=*/5000,
      /*reSortMoveLimit=*/100, _names(kBitcodeMappers), _names(kBitcodeMeasures),
      {{"SceneEmbeddingExtractor", {"LevelHashMapperNormalized", "matchHashes", 256, 4}},
       {"ColorHistogramExtractor", {"LevelHashMapper", "matchHashes", 128, 4}}},
      automatedTaggers, std::move(recommendationTaggers),
      {{"SceneEmbeddingExtractor", {"AppealTagger", "SceneContentTagger"}}},
      {{"PortraitTagger", {"ExternalFaceExtractor", "FaceIdentityExtractor"}}},
      std::move(pluginParameters), InferenceEngine::CORE_ML, std::move(networkParameters),
      std::move(networkAssignments), std::move(networkTasks), data.pluginPath,
      data.sharedLibrariesPath, data.logFilename);
}

}  // namespace qor::tessiv::api::initialization
