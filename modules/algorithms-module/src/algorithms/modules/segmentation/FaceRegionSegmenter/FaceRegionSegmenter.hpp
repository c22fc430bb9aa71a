#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "qor/algorithms/face/FaceAligner.hpp"
#include "qor/algorithms/face/SSDFaceDetector.hpp"
#include "qor/algorithms/misc/ImagePreprocessing.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"

namespace qor::neural_net_interface {
class NeuralNet;
}

namespace qor::algorithms::segmentation {

/// The segmenter plug-in "FaceRegionSegmenter", version 1.0, region-set
/// kind 2: one face region per face of a photo. Faces are found by the
/// anchor-box detector on the photo at a longer side of 1280 pixels (with
/// the large-face network when one is configured), each box's square is
/// judged by the verification network (eight head angles, two kinds of
/// non-face, a face left unaligned) as the detector's suppression reaches
/// it, so that only faces suppress other boxes, and faces at one of the
/// eight angles are aligned on their 68 landmarks: region type 4 with both
/// eyes, then the unaligned faces as type 5 without eyes. A face lying nine
/// tenths inside one kept before it and covering a quarter of it at least,
/// or three quarters inside it with an eye on one of its eyes, is part of
/// that face and gets no region of its own. The aligner searches each head's turn once per
/// photo; the plug-ins that fit these regions' faces again start from it.
/// Coordinates are relative to the full-size photo.
///
/// Set-up in the engine's order (setNeuralNetFactory, setPluginParameters,
/// loadResources; none concurrent with anything). segment is const and may
/// run for several photos at once on the shared networks and aligner.
class FaceRegionSegmenter : public Segmenter {
 public:
  FaceRegionSegmenter();
  ~FaceRegionSegmenter() override;

  /// Keeps the factory and the networks of "FACE_DETECTION" and
  /// "FACE_VERIFICATION" (the factory's errors), and of
  /// "LARGE_FACE_DETECTION" when there is one (any failure there leaves it
  /// out); prepares the verification network's resizing from its
  /// parameters.
  void setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) override;

  /// Reads "LANDMARK_DETECTOR", an existing file. std::runtime_error
  /// "FaceRegionSegmenter: Required plugin parameters not found!",
  /// "...: Required plugin parameter LANDMARK_DETECTOR could not be
  /// found!", "...: Empty filename in parameter LANDMARK_DETECTOR",
  /// "...: File does not exists <path>".
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// Makes (or shares) the networks and reads the landmark model (about a
  /// second). The multiscale detector when the large-face network can be
  /// made, else (whatever went wrong) the single-scale one.
  /// std::runtime_error "FaceRegionSegmenter: setNeuralNetFactory() has to
  /// be called first!" without a factory; the factory's and the landmark
  /// reader's errors.
  void loadResources() override;

  /// Adds the photo's face regions in one step, so a failure adds none.
  /// A box whose square cannot be cut from the scaled photo (it lies wholly
  /// outside, or has no pixels) is passed over. Throws std::runtime_error
  /// "FaceRegionSegmenter: loadResources() has to be called first!",
  /// "FaceRegionSegmenter: Faces with angles != 0° from face detector not
  /// supported!", "FaceRegionSegmenter: Invalid result from neural network
  /// (expected 11 classes, got <n> !)"; std::invalid_argument
  /// "FaceRegionSegmenter: Expected exactly one output in face verifier
  /// network"; the wrapper's (AlgorithmsException 100 for a photo too small
  /// to scale), the detector's, the networks' and the aligner's errors.
  void segment(misc::ImageWrapper& imageWrapper) const override;

 protected:
  /// The verification class of one detected box on the scaled photo, or
  /// NOT_CUT when its square cannot be cut out.
  int verificationClass(cv::Mat const& photo, cv::RotatedRect const& box,
                        std::vector<std::string> const& outputNames) const;

  static constexpr int NOT_CUT = -1;

  std::string detectionNetName_;
  std::string largeFaceNetName_;
  std::string verificationNetName_;
  std::shared_ptr<neural_net_interface::NeuralNet> verificationNet_;
  std::shared_ptr<misc::ImagePreprocessor> verificationPreprocessor_;
  std::shared_ptr<face::SSDFaceDetector> detector_;
  std::string landmarkModelPath_;
  std::shared_ptr<face::AbstractFaceAligner> aligner_;
};

/// The left eye (landmarks 36 to 41) and the right eye (42 to 47) of an
/// aligned face, in pixels: each the square about the centre of the
/// smallest rectangle around its six points, twice as large as that
/// rectangle's longer side, at that rectangle's angle turned by 90 degrees
/// toward the face's angle when it is more than 45 degrees away from it.
/// std::runtime_error "determineEyeRegions: too few landmarks" for fewer
/// than 48 landmarks.
std::pair<cv::RotatedRect, cv::RotatedRect> determineEyeRegions(face::AlignedFace const& face);

}  // namespace qor::algorithms::segmentation
