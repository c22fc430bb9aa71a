#pragma once

// The networks and plug-in parameters of the face plug-ins as the edition
// sets them up (one thread, one instance each), for benchmarks that run the
// plug-ins themselves on the data folder beside their executable.

#include <string>

#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"

namespace qor::bench {

// One network of the data folder: one thread, one instance; with `side` > 0
// a square input of that side, letterboxed (FILL).
inline algorithms::misc::NeuralNetworkParameters network(std::string const& model, int side,
                                                         std::string const& labels = "") {
  algorithms::misc::NeuralNetworkParameterDraft draft;
  draft.inferenceEngine = neural_net_interface::InferenceEngine::CORE_ML;
  draft.definitionFile = "";
  draft.modelFile = model;
  draft.numThreads = 1;
  draft.numStreams = 1;
  if (side > 0) {
    draft.imageWidth = draft.imageHeight = side;
    draft.resizeMethod = algorithms::misc::ResizeMethod::FILL;
  }
  if (!labels.empty()) draft.labelFile = labels;
  return draft.build();
}

// The data folder beside the executable, ending in "/".
inline std::string dataFolder() { return algorithms::getPluginBasePath("").string() + "data/"; }

inline std::string landmarkModel() {
  return dataFolder() +
         "FaceRegionSegmenter/face_landmark_detector/shape_predictor_68_face_landmarks.dat";
}

// Fills `factory` with the face segmenter's, portrait tagger's and face
// identity extractor's networks and tasks.
inline void configureFaceNetworks(algorithms::misc::NeuralNetFactory& factory) {
  std::string const data = dataFolder();
  std::string const detector =
      data + "FaceRegionSegmenter/face_detector/face_detector_coreml.mlmodel";
  factory.setParameterMap(
      {{"faceDetector", network(detector, 0)},
       {"largeFaceDetector", network(detector, 0)},
       {"faceVerifier",
        network(data + "FaceRegionSegmenter/face_verifier/face_verifier_coreml.mlmodel", 128)},
       {"faceClassifier", network(data + "PortraitTagger/face_classifier_coreml.mlmodel", 224,
                                  data + "PortraitTagger/labels.xml")},
       {"faceIdentifierResNet",
        network(data + "FaceIdentityExtractor/face_identifier_zk_coreml.mlmodel", 224)},
       {"semanticDetector",
        network(data + "SceneContentTagger/detection/detector_coreml.mlmodel", 0)}});
  factory.setAssignmentMap(
      {{"FaceRegionSegmenter", {"faceDetector", "largeFaceDetector", "faceVerifier"}},
       {"PortraitTagger", {"faceClassifier", "faceIdentifierResNet"}},
       {"FaceIdentityExtractor", {"faceIdentifierResNet"}},
       {"SceneContentTagger", {"semanticDetector"}}});
  factory.setTasksMap({{{"FaceRegionSegmenter", "FACE_DETECTION"}, "faceDetector"},
                       {{"FaceRegionSegmenter", "LARGE_FACE_DETECTION"}, "largeFaceDetector"},
                       {{"FaceRegionSegmenter", "FACE_VERIFICATION"}, "faceVerifier"},
                       {{"PortraitTagger", "FACE_CLASSIFICATION"}, "faceClassifier"},
                       {{"PortraitTagger", "FACE_IDENTIFICATION"}, "faceIdentifierResNet"},
                       {{"FaceIdentityExtractor", "FACE_IDENTIFICATION"}, "faceIdentifierResNet"},
                       {{"SceneContentTagger", "DETECTOR"}, "semanticDetector"}});
}

// The face plug-ins' parameters.
inline algorithms::PluginParameters facePluginParameters() {
  std::string const landmarks = landmarkModel();
  return {{"FaceRegionSegmenter", {{"LANDMARK_DETECTOR", landmarks}}},
          {"PortraitTagger",
           {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
            {"FACE_REGION_SEGMENTER", "FaceRegionSegmenter"}}},
          {"FaceIdentityExtractor",
           {{"FACE_REGION_SEGMENTER", "FaceRegionSegmenter"}, {"LANDMARK_DETECTOR", landmarks}}},
          {"ExternalFaceExtractor", {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}}};
}

}  // namespace qor::bench
