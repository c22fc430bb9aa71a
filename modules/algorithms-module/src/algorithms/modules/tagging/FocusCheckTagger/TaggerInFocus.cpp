/*
 * Plug-in "FocusCheckTagger" judges whether each face is in focus. annotate drops face regions
 * that cover no pixel. It fits landmarks to the rest with the aligner and takes their convex
 * hulls. Faces without a hull are left out. The others are split by their shorter side in pixels:
 * 120 and up are scored by SIFT keypoint sharpness on the grey original, 60 to 120 by the
 * small-face network on the colour original, and smaller ones are not judged. setNeuralNetFactory
 * has to run before loadResources, because loadNetwork opens the network whose name it stored.
 */
#include "TaggerInFocus.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <boost/dll/alias.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/face/FaceRegions.hpp"
#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"

namespace qor::algorithms::tagging {

namespace {

constexpr char const* NAME = "FocusCheckTagger";
constexpr char const* OWNER = "TaggerInFocus";
constexpr char const* TASK = "SMALL_FACE_FOCUS_CLASSIFICATION";
constexpr int FOCUS_INDEX = 0;

constexpr float LARGE_FACE = 120.0f;
constexpr float SMALL_FACE = 60.0f;
constexpr unsigned WORKER_THREADS = 8;

// The small-face network takes 180 x 180 BGR floats from 0 to 255.
constexpr int CANVAS = 180;
constexpr int SMALLEST_CROP = 60;
constexpr float UNSHARP_UP_TO = 0.3f;
constexpr float SHARP_FROM = 0.8f;
constexpr float SHARP = 0.9f;
constexpr float RATHER_SHARP = 0.8f;

// The face's cut-out on the network's canvas, with noise outside its hull;
// empty when the cut-out is too small.
cv::Mat _smallFaceInput(cv::Mat const& image, segmentation::FaceImageRegion const& face,
                        std::vector<cv::Point> const& hull) {
  cv::Rect const box = ip::relativeToAbsolute(face.getBoundingRectangle(), image);
  cv::Mat crop = ip::regionOfInterest(image, box).clone();
  int const longer = std::max(crop.cols, crop.rows);
  double scale = 1.0;
  // A 240 x 200 cut-out gets scale 0.75 and becomes 180 x 150. A 300 x 90 one becomes 180 x 54 and
  // is refused below.
  if (longer > CANVAS) {
    scale = static_cast<double>(CANVAS) / longer;
    cv::resize(crop, crop, cv::Size(), scale, scale, cv::INTER_LINEAR);
  }
  if (std::min(crop.cols, crop.rows) < SMALLEST_CROP) return cv::Mat();

  // Centres the cut-out: 180 x 150 is placed at left 0, top 15.
  int const left = (CANVAS - crop.cols) / 2;
  int const top = (CANVAS - crop.rows) / 2;
  cv::Mat placed = cv::Mat::zeros(CANVAS, CANVAS, crop.type());
  crop.copyTo(placed(cv::Rect(left, top, crop.cols, crop.rows)));
  cv::Mat canvas;
  // The black border around the cut-out is filtered along with it.
  cv::bilateralFilter(placed, canvas, 5, 50.0, 50.0);

  cv::Mat inside = cv::Mat::zeros(CANVAS, CANVAS, CV_8UC1);
  std::vector<cv::Point> moved;
  moved.reserve(hull.size());
  for (cv::Point const& p : hull) {
    // The same shift and scale as the cut-out, plus its offset on the canvas, so the filled hull
    // lies over the face.
    moved.emplace_back(left + static_cast<int>(scale * (p.x - box.x)),
                       top + static_cast<int>(scale * (p.y - box.y)));
  }
  if (!moved.empty()) {
    cv::fillPoly(inside, std::vector<std::vector<cv::Point>>{moved}, cv::Scalar(255), cv::LINE_8);
  }
  // Only the face itself is judged: everything around it becomes noise.
  cv::Mat noise(canvas.size(), canvas.type());
  // Uniform values from 0 to 255 in every channel.
  cv::randu(noise, 0, 256);
  noise.copyTo(canvas, inside == 0);
  cv::Mat input;
  // Converted to float, the values keep the 0 to 255 range the network expects.
  canvas.convertTo(input, CV_32F);
  return input;
}

}  // namespace

TaggerInFocus::TaggerInFocus() : FaceOutliningTagger(NAME, 1, /*minorVersion=*/0) {}

TaggerInFocus::~TaggerInFocus() = default;

void TaggerInFocus::setPluginParameters(PluginParameters const& pluginParameters) {
  readFaceParameters(pluginParameters, NAME, OWNER, {FOCUS_INDEX});
  // OpenCV's SIFT arguments, in order: keep all features, 3 layers per octave, contrast threshold
  // 0.03, edge threshold 10, sigma 1.6. The one detector is shared by annotate's worker threads.
  siftDetector_ = cv::SIFT::create(0, 3, 0.03, 10.0, 1.6);
}

void TaggerInFocus::setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) {
  neuralNetFactory_ = neuralNetFactory;
  // The stored name is what loadNetwork later asks the factory for.
  focusNetName_ = neuralNetFactory->getNeuralNetForTask(NAME, TASK);
  neuralNetFactory->getNeuralNetworkParameters(focusNetName_);
}

void TaggerInFocus::loadResources() {
  loadNetwork();
  loadAligner();
}

void TaggerInFocus::loadNetwork() {
  misc::NeuralNetFactory& networks = factory(OWNER);
  focusNet_ = networks.getNeuralNet(focusNetName_, /*createIfMissing=*/true);
  networks.getNeuralNetworkParameters(focusNetName_);
}

std::vector<LocalizedAnnotationResult> TaggerInFocus::annotate(
    misc::ImageWrapper& imageWrapper) const {
  auto const faceAligner = alignerOnce(imageWrapper, OWNER);
  cv::Mat const colour = imageWrapper.getOriginal(misc::ColorSpace::BGR, /*minSide=*/0);
  cv::Mat const grey = imageWrapper.getOriginal(misc::ColorSpace::GRAY, /*minSide=*/0);
  FaceRegions faces;
  for (auto const& region : imageWrapper.getImageRegions(faceRegionSegmenterName_)) {
    // Null regions and regions of other types are skipped without being recorded as left out.
    if (!region || region->getRegionType() != segmentation::FACE_REGION_0) continue;
    auto const face = face::expectFaceRegion(region, OWNER);
    // No pixel to fit or judge.
    if (face::coversNoPixel(*face, colour)) {
      face::leaveOut(imageWrapper, NAME, *face, misc::FaceLeftOut::EMPTY_PICTURE);
      continue;
    }
    faces.push_back(region);
  }
  std::vector<std::vector<cv::Point>> const hulls =
      computeFaceRegionHulls(colour, faces, faceAligner);
  // Hulls are matched to faces by position, so the counts must agree.
  if (hulls.size() != faces.size()) {
    throw std::runtime_error(std::string(OWNER) + ": Unexpected number of convex hulls for faces!");
  }

  FaceRegions largeFaces, smallFaces;
  std::vector<std::vector<cv::Point>> largeHulls, smallHulls;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    auto const face = face::expectFaceRegion(faces[i], OWNER);
    // A face the model fitted far off has no outline: judged, it was all
    // noise (small) or had no keypoints inside (large, judged unsharp).
    if (hulls[i].empty()) {
      face::leaveOut(imageWrapper, NAME, *face, misc::FaceLeftOut::FITTED_FAR_OFF);
      continue;
    }
    // For example, 0.04 of 3000 columns is 120 and 0.05 of 2000 rows is 100, so the size is 100: a
    // small face.
    float const size = std::min(face->getWidth() * static_cast<float>(colour.cols),
                                face->getHeight() * static_cast<float>(colour.rows));
    if (size >= LARGE_FACE) {
      largeFaces.push_back(faces[i]);
      largeHulls.push_back(hulls[i]);
    } else if (size >= SMALL_FACE) {
      smallFaces.push_back(faces[i]);
      smallHulls.push_back(hulls[i]);
    }
  }
  std::vector<utility::ScoreList> scores = siftAnalyzeFaceRegionsWithThreadPool(
      grey, largeFaces, largeHulls, WORKER_THREADS, siftDetector_);
  std::vector<utility::ScoreList> const smallScores =
      nnAnalyzeFaceRegions(colour, smallFaces, smallHulls, focusNet_);
  // Scores and judged are both concatenated large faces first, so entry i of each refers to the
  // same face.
  scores.insert(scores.end(), smallScores.begin(), smallScores.end());
  FaceRegions judged = std::move(largeFaces);
  judged.insert(judged.end(), smallFaces.begin(), smallFaces.end());

  std::vector<AnnotationResult> imageResults;
  std::vector<std::vector<AnnotationResult>> faceResults(judged.size());
  utility::assignTags({}, annotationMap_, imageResults, scores, faceResults, false);
  std::vector<LocalizedAnnotationResult> results;
  results.reserve(judged.size());
  for (std::size_t i = 0; i < judged.size(); ++i) {
    // Every judged face gets an entry, also one whose score list was empty.
    results.emplace_back(judged[i]->getGlobalIndex(), std::move(faceResults[i]));
  }
  return results;
}

std::vector<cv::RotatedRect> faceRegionsToRotatedRects(cv::Mat const& image,
                                                       FaceRegions const& faces) {
  std::vector<cv::RotatedRect> rectangles;
  rectangles.reserve(faces.size());
  for (auto const& region : faces) {
    rectangles.push_back(face::expectFaceRegion(region, OWNER)->getPixelRectangle(image));
  }
  return rectangles;
}

std::vector<std::vector<cv::Point>> computeFaceRegionHulls(
    cv::Mat const& image, FaceRegions const& faces,
    std::shared_ptr<face::AbstractFaceAligner> const& aligner) {
  std::vector<std::vector<cv::Point>> hulls;
  // One hull is made per pair the aligner returns; annotate checks that this count matches the
  // faces.
  for (auto const& [rectangle, landmarks] :
       aligner->align(image, faceRegionsToRotatedRects(image, faces))) {
    std::vector<cv::Point> hull;
    // A face without landmarks gets an empty hull, which annotate treats as fitted far off.
    if (!landmarks.empty()) cv::convexHull(landmarks, hull, false, true);
    hulls.push_back(std::move(hull));
  }
  return hulls;
}

float smallFaceConfidence(float output) {
  // An output that is not a number judges nothing (a network without trained
  // weights gives one): it stays so and emits no tag, where the bands below
  // would read it as rather sharp.
  if (std::isnan(output)) return output;
  // 0.25 gives 0, 0.5 gives 0.8 and 0.85 gives 0.9. An output of 1.3 is clamped to 1 and gives
  // 0.9, and -0.2 gives 0.
  float const p = std::clamp(output, 0.0f, 1.0f);
  if (p <= UNSHARP_UP_TO) return 0.0f;
  return p >= SHARP_FROM ? SHARP : RATHER_SHARP;
}

std::vector<utility::ScoreList> nnAnalyzeFaceRegions(
    cv::Mat const& image, FaceRegions const& faces,
    std::vector<std::vector<cv::Point>> const& hulls,
    std::shared_ptr<neural_net_interface::NeuralNet> const& network) {
  std::vector<utility::ScoreList> scores(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    auto const face = std::dynamic_pointer_cast<segmentation::FaceImageRegion const>(faces[i]);
    // A region that is no face keeps an empty score list.
    if (!face) continue;
    // at throws std::out_of_range when there are fewer hulls than faces.
    cv::Mat const input = _smallFaceInput(image, *face, hulls.at(i));
    if (input.empty()) continue;
    auto const outputs =
        network->forward(std::make_shared<neural_net_interface::ImageTensor>(input), {});
    if (outputs.size() != 1) {
      throw std::runtime_error(std::string(OWNER) +
                               ": Expected a single output from neural network!");
    }
    std::vector<float> const values = outputs.begin()->second->flattenAsFloat();
    if (values.size() != 2) {
      throw std::runtime_error(std::string(OWNER) +
                               ": Expected output vector of size 2 from neural network!");
    }
    // Only the first of the two outputs is read.
    scores[i].emplace_back(static_cast<unsigned>(FOCUS_INDEX), smallFaceConfidence(values[0]));
  }
  return scores;
}

std::shared_ptr<Tagger> createFocusCheckTagger() { return std::make_shared<TaggerInFocus>(); }

}  // namespace qor::algorithms::tagging

// Exports the factory under the symbol create_plugin_object for Boost.DLL loading.
BOOST_DLL_ALIAS(qor::algorithms::tagging::createFocusCheckTagger, create_plugin_object)
