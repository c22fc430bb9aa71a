#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "qor/tessiv/configuration/ApiInitializer.hpp"

namespace qor::tessiv::api::initialization {

// A network entry: the network's name with its parameter map, shaped to be
// inserted unchanged into ApiInitializer::neuralNetParameter.
using NetworkEntry = std::pair<std::string, ApiInitializer::NetworkParameters>;

// The process-wide holder of the prepared network entries and thresholds file
// paths from which every edition builder copies what its edition needs.
// _initializeNeuralNetParameter fills the 17 entries and
// _initializeFeatureThresholdsFilePaths the four paths; both overwrite what
// an earlier build left. Created empty on the first getInstance() (safe when
// several threads make that call together) and destroyed at process exit.
//
// Lock: the members are read and written only while mutex() is held. The two
// table functions take it for their writes, and each edition builder holds it
// for its whole run, so two builders on different threads (two concurrent
// re-initialisations) never see each other's paths. The mutex is recursive
// because a builder calls the table functions while it holds it.
class InitializationParams {
 public:
  static InitializationParams& getInstance();
  static std::recursive_mutex& mutex();

  NetworkEntry aestheticsClassifierParameters;
  NetworkEntry sceneEmbeddingExtractorParameters;
  NetworkEntry promptEncoderParameters;
  NetworkEntry semanticGlobalClassifiersParameters;
  NetworkEntry semanticLocalClassifiersParameters;
  NetworkEntry semanticDetectorClassifiersParameters;
  NetworkEntry semanticBirdClassifiersParameters;
  NetworkEntry semanticPeopleClassifiersParameters;
  NetworkEntry semanticDetectorParameters;
  NetworkEntry semanticSpecializedPeopleClassifiersParameters;
  NetworkEntry faceDetectorParameters;
  // core-ml only; empty for the other engines.
  NetworkEntry largeFaceDetectorParameters;
  NetworkEntry faceVerifierParameters;
  NetworkEntry faceClassifierParameters;
  NetworkEntry faceIdentifierEfficientNetParameters;
  NetworkEntry faceIdentifierResNetParameters;
  NetworkEntry smallFaceFocusClassifierParameters;

  std::string sceneEmbeddingExtractorThresholdsFile;
  std::string colorHistogramExtractorThresholdsFile;
  // Belongs to faceIdentifierEfficientNet.
  std::string faceIdentityExtractorThresholdsFile;
  // Belongs to faceIdentifierResNet.
  std::string faceIdentityExtractorZkThresholdsFile;
};

}  // namespace qor::tessiv::api::initialization
