#pragma once

// The networks and plug-in parameters of the face plug-ins as the edition
// sets them up (one thread, one instance each), for benchmarks that run the
// plug-ins themselves on the data folder beside their executable.

#include <string>
#include <unordered_map>
#include <vector>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/core.hpp>

#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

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

// Fills `factory` with the face segmenter's, portrait tagger's, face
// identity extractor's and focus-check tagger's networks and tasks.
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
        network(data + "SceneContentTagger/detection/detector_coreml.mlmodel", 0)},
       {"smallFaceFocusClassifier",
        network(data + "FocusCheckTagger/small_face_focus_classifier_coreml.mlmodel", 0)}});
  factory.setAssignmentMap(
      {{"FaceRegionSegmenter", {"faceDetector", "largeFaceDetector", "faceVerifier"}},
       {"PortraitTagger", {"faceClassifier", "faceIdentifierResNet"}},
       {"FaceIdentityExtractor", {"faceIdentifierResNet"}},
       {"SceneContentTagger", {"semanticDetector"}},
       {"FocusCheckTagger", {"smallFaceFocusClassifier"}}});
  factory.setTasksMap(
      {{{"FaceRegionSegmenter", "FACE_DETECTION"}, "faceDetector"},
       {{"FaceRegionSegmenter", "LARGE_FACE_DETECTION"}, "largeFaceDetector"},
       {{"FaceRegionSegmenter", "FACE_VERIFICATION"}, "faceVerifier"},
       {{"PortraitTagger", "FACE_CLASSIFICATION"}, "faceClassifier"},
       {{"PortraitTagger", "FACE_IDENTIFICATION"}, "faceIdentifierResNet"},
       {{"FaceIdentityExtractor", "FACE_IDENTIFICATION"}, "faceIdentifierResNet"},
       {{"SceneContentTagger", "DETECTOR"}, "semanticDetector"},
       {{"FocusCheckTagger", "SMALL_FACE_FOCUS_CLASSIFICATION"}, "smallFaceFocusClassifier"}});
}

// The parameters of a tagger that outlines faces by their landmarks.
inline std::unordered_map<std::string, std::string> outliningTagger(std::string const& labels) {
  return {{"LABELS", labels},
          {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
          {"FACE_REGION_SEGMENTER", "FaceRegionSegmenter"},
          {"LANDMARK_DETECTOR", landmarkModel()}};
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
          {"ExternalFaceExtractor", {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}},
          {"BlurLevelTagger", outliningTagger(dataFolder() + "BlurLevelTagger/labels.xml")},
          {"FocusCheckTagger", outliningTagger(dataFolder() + "FocusCheckTagger/labels.xml")}};
}

// A new wrapper's 1280-pixel copy, as the engine has made it before the face
// segmenter runs.
inline cv::Mat prepareFaceCopy(algorithms::misc::ImageWrapper& wrapper) {
  return wrapper.getImageByMaxDimension(1280, algorithms::misc::ResizeMethod::SQUASH,
                                        algorithms::misc::ResizeSource::BEST_STORED_COPY,
                                        algorithms::misc::ColorSpace::BGR, true);
}

// The face segmenter's faces cut out of the 1280-pixel copy as the aligner
// cuts them (upright, one and a half times their size).
inline std::vector<cv::Mat> faceCutOuts(algorithms::misc::ImageWrapper& wrapper,
                                        cv::Mat const& copy) {
  std::vector<cv::Mat> cutOuts;
  for (auto const& region : wrapper.getImageRegions("FaceRegionSegmenter")) {
    auto const face =
        std::dynamic_pointer_cast<algorithms::segmentation::FaceImageRegion const>(region);
    cv::RotatedRect const box = face->getPixelRectangle(copy);
    cutOuts.push_back(
        algorithms::ip::regionOfInterest(copy, cv::RotatedRect(box.center, box.size, 0), 1.5f)
            .first.clone());
  }
  return cutOuts;
}

// One landmark fit per cut-out, on the face in its middle; returns the
// number of points fitted.
inline std::size_t fitLandmarks(dlib::shape_predictor const& predictor,
                                std::vector<cv::Mat> const& cutOuts) {
  std::size_t points = 0;
  for (cv::Mat const& cutOut : cutOuts) {
    long const width = cutOut.cols / 2;
    long const height = cutOut.rows / 2;
    dlib::full_object_detection const shape =
        predictor(dlib::cv_image<dlib::bgr_pixel>(cutOut),
                  dlib::rectangle(width / 2, height / 2, width / 2 + width, height / 2 + height));
    points += shape.num_parts();
  }
  return points;
}

}  // namespace qor::bench
