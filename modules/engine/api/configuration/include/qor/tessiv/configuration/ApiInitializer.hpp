#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/independent/PlainData.hpp"

namespace qor::tessiv::api {

// The inference engine whose model files the networks use. Every edition
// asks for CORE_ML; the other two only change the file names.
enum class InferenceEngine : std::int32_t {
  INTEL = 1,
  CORE_ML = 2,
  ONNX_RUNTIME = 3,
};

// The complete engine settings from which the engine library is initialised:
// an edition builder fills one and returns it; the settings transfer
// (ConfigurationInitializer<ApiInitializer>) checks every field and copies it
// into the process-wide Configuration, under the same names. A plain value:
// the constructor takes the 40 fields in the order below and checks nothing;
// lists keep their order and duplicates.
class ApiInitializer {
 public:
  using Names = std::vector<std::string>;
  using NameMap = std::map<std::string, std::string>;
  // (mapper name, code distance measure, C, Q)
  using BitcodeMapperAssignment =
      std::tuple<std::string, std::string, std::uint32_t, std::uint32_t>;
  using BitcodeMapperAssignments = std::map<std::string, BitcodeMapperAssignment>;
  using NameSetMap = std::map<std::string, std::set<std::string>>;
  using PluginParameters =
      std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;
  // Parameter key to value text of one network ("MODEL_FILE", "NUM_THREADS" ...).
  using NetworkParameters = std::map<std::string, std::string>;
  using NeuralNetParameters = std::map<std::string, NetworkParameters>;
  // (plug-in name, task name) to network name
  using NeuralNetTasks = std::map<std::pair<std::string, std::string>, std::string>;

  // clang-format off
  QOR_PLAIN_DATA(public, ApiInitializer,
    // Lifetime of a retrieval session, in seconds.
    (in, std::uint32_t,            sessionCleanupInterval)
    (in, std::string,              databaseHostAddress)
    // Accepted in 79 to 65536.
    (in, std::uint32_t,            databaseTcpPort)
    // Path of the engine's database file.
    (in, std::string,              databaseName)
    (in, std::string,              databaseUsername)
    (in, std::string,              databasePassword)
    (in, bool,                     databaseEnabled)
    (in, bool,                     performAutomaticDatabaseUpdates)
    (in, bool,                     lazyResourceCreation)
    (in, std::uint32_t,            nThreadsInitialization)
    (in, std::uint32_t,            minimumImageDimension)
    (in, std::uint32_t,            minimumPreviewDimensionRaw)
    (in, std::uint32_t,            minimumPreviewDimensionDng)
    (in, bool,                     shallCreateThumbnails)
    (in, Names,                    segmenters)
    (in, Names,                    featureTypes)
    (in, Names,                    textEncoderTypes)
    (in, Names,                    distanceMeasures)
    (in, NameMap,                  distanceMeasuresAssignments)
    (in, NameMap,                  extractorTextEncoderAssignments)
    (in, NameMap,                  featureThresholdsFileAssignments)
    (in, std::string,              tagRetrievalReSortAssignment)
    (in, NameMap,                  featureReSortAssignments)
    (in, std::uint32_t,            reSortLimit)
    (in, std::uint32_t,            reSortMoveLimit)
    (in, Names,                    bitcodeMapperTypes)
    (in, Names,                    bitcodeDistanceMeasures)
    (in, BitcodeMapperAssignments, bitcodeMapperAssignments)
    (in, Names,                    automatedTaggers)
    (in, Names,                    recommendationTaggers)
    (in, NameSetMap,               featureTaggerAssignments)
    (in, NameSetMap,               taggerFeatureAssignments)
    (in, PluginParameters,         pluginParameters)
    (in, InferenceEngine,          inferenceEngine)
    (in, NeuralNetParameters,      neuralNetParameter)
    (in, NameSetMap,               neuralNetAssignments)
    (in, NeuralNetTasks,           neuralNetTasks)
    // Folder of the plug-in folders; completed with a trailing "/" on transfer.
    (in, std::string,              pluginPath)
    (in, std::string,              sharedLibrariesPath)
    (in, std::string,              logFilename))
  // clang-format on
};

}  // namespace qor::tessiv::api
