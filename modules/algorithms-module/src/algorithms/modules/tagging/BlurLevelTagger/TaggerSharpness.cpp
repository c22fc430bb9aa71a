/*
 * Measures sharpness by maximum local variation on a CLAHE-equalised grey copy of the full-size
 * photo. The whole image is measured on a centred crop. Each frontal face region is measured
 * inside a mask built from the hull of its fitted landmarks, once over the face's cut-out and once
 * over its eye cut-outs. Face and eye values are also averaged over the faces that gave them. All
 * scores go through assignTags: the image scores onto the whole-image region and the rest onto
 * each face region. The free functions take the equalised image and an image-sized mask, so one
 * relative rectangle cuts matching pieces from both.
 */
#include "TaggerSharpness.hpp"

#include <algorithm>
#include <stdexcept>

#include <boost/dll/alias.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/face/FaceRegions.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"
#include "qor/algorithms/ip/MaximumLocalVariation.hpp"
#include "qor/algorithms/misc/ImagePreprocessing.hpp"
#include "qor/algorithms/utility/AssignTags.hpp"

namespace qor::algorithms::tagging {

namespace {

constexpr char const* NAME = "BlurLevelTagger";
constexpr char const* OWNER = "TaggerSharpness";

// These indices are the vocabulary's; all five are passed to readFaceParameters, so the labels
// file must define each of them.
constexpr int IMAGE_INDEX = 0;
constexpr int FACE_INDEX = 1;
constexpr int EYE_INDEX = 2;
constexpr int FACES_MEAN_INDEX = 3;
constexpr int EYES_MEAN_INDEX = 4;

constexpr double CLAHE_CLIP_LIMIT = 2.0;
constexpr int CLAHE_TILES = 8;
// A share of each side, centred: a 4000 x 3000 photo is measured on a 3000 x 2250 crop.
constexpr double CENTRE_SHARE = 0.75;
// Compared with the face's shorter side in full-size pixels: a relative width of 0.05 on a
// 2000-pixel-wide photo gives 100, so that face throws.
constexpr float SMALLEST_FACE = 120.0f;
constexpr int SMALLEST_EYE = 64;
// The outline is shrunk a little so that the background along the face's
// edge does not count.
constexpr float MASK_SHRINK = 0.95f;

// Both sides must reach 64 pixels; an empty Mat has 0 rows, so an eye that was not cut is never
// usable.
bool _usable(cv::Mat const& eye) { return eye.rows >= SMALLEST_EYE && eye.cols >= SMALLEST_EYE; }

std::string _text(char const* message) { return std::string(OWNER) + ": " + message; }

}  // namespace

TaggerSharpness::TaggerSharpness() : FaceOutliningTagger(NAME, 1, /*minorVersion=*/0) {}

TaggerSharpness::~TaggerSharpness() = default;

void TaggerSharpness::setPluginParameters(PluginParameters const& pluginParameters) {
  readFaceParameters(pluginParameters, NAME, OWNER,
                     {EYE_INDEX, FACE_INDEX, IMAGE_INDEX, FACES_MEAN_INDEX, EYES_MEAN_INDEX});
}

void TaggerSharpness::loadResources() { loadAligner(); }

std::vector<LocalizedAnnotationResult> TaggerSharpness::annotate(
    misc::ImageWrapper& imageWrapper) const {
  auto const faceAligner = alignerOnce(imageWrapper, OWNER);
  auto const whole =
      utility::singleRegion(imageWrapper, segmenterName_, _text("No region segmented by "));
  cv::Mat const colour = imageWrapper.getOriginal(misc::ColorSpace::BGR, /*minSide=*/0);
  cv::Mat const grey = imageWrapper.getOriginal(misc::ColorSpace::GRAY, /*minSide=*/0);
  cv::Mat equalised;
  // Every measure (image, face and eyes) is taken on this equalised copy, while the aligner fits
  // on the colour photo.
  cv::createCLAHE(CLAHE_CLIP_LIMIT, cv::Size(CLAHE_TILES, CLAHE_TILES))->apply(grey, equalised);

  utility::ScoreList imageScores = {
      {IMAGE_INDEX, static_cast<float>(determineSharpnessForEntireImage(equalised))}};
  auto const regions = imageWrapper.getImageRegions(faceRegionSegmenterName_);
  // One score list per region, frontal or not, so that faceScores, faceResults and regions share
  // their indices.
  std::vector<utility::ScoreList> faceScores(regions.size());
  double faceSum = 0.0, eyeSum = 0.0;
  int faceCount = 0, eyeCount = 0;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    auto const face = face::expectFaceRegion(regions[i], OWNER);
    // Regions of any other type keep an empty score list but still get a result entry below.
    if (face->getRegionType() != segmentation::FACE_REGION_0) continue;
    // A face with no pixel to fit or measure, or one the model fitted far
    // off (no outline to measure in), is left out.
    if (face::coversNoPixel(*face, colour)) {
      face::leaveOut(imageWrapper, NAME, *face, misc::FaceLeftOut::EMPTY_PICTURE);
      continue;
    }
    // A face that cannot be measured, the aligner failing on it too, keeps
    // what was measured before; the photo's other faces are measured.
    try {
      // The fit is kept in the wrapper, so the mask's fit below is not made
      // again.
      if (!face::wasFitted(faceAligner->align(colour, {face->getPixelRectangle(colour)}).at(0))) {
        face::leaveOut(imageWrapper, NAME, *face, misc::FaceLeftOut::FITTED_FAR_OFF);
        continue;
      }
      // determineFaceRegionMask aligns the same rectangle again to get the landmark hull.
      cv::Mat const mask = determineFaceRegionMask(colour, regions[i], faceAligner);
      double const faceValue = determineSharpnessForFaceRegion(face, equalised, mask);
      faceScores[i].emplace_back(FACE_INDEX, static_cast<float>(faceValue));
      faceSum += faceValue;
      ++faceCount;
      // The face's value and count are already added, so an eye failure still leaves the face
      // measured; the face and eye means can therefore cover different faces.
      double const eyeValue = determineSharpnessForEyeRegion(face, equalised, mask);
      faceScores[i].emplace_back(EYE_INDEX, static_cast<float>(eyeValue));
      eyeSum += eyeValue;
      ++eyeCount;
    } catch (std::exception const&) {
    }
  }
  // A mean is added only when at least one face gave a value, so a photo with no measured face has
  // only index 0.
  if (faceCount > 0)
    imageScores.emplace_back(FACES_MEAN_INDEX, static_cast<float>(faceSum / faceCount));
  if (eyeCount > 0)
    imageScores.emplace_back(EYES_MEAN_INDEX, static_cast<float>(eyeSum / eyeCount));

  std::vector<AnnotationResult> imageResults;
  std::vector<std::vector<AnnotationResult>> faceResults(regions.size());
  utility::assignTags(imageScores, annotationMap_, imageResults, faceScores, faceResults, false);
  std::vector<LocalizedAnnotationResult> results;
  results.reserve(regions.size() + 1);
  // The whole-image result comes first, then one per face region in the segmenter's order, each
  // under its region's global index.
  results.emplace_back(whole->getGlobalIndex(), std::move(imageResults));
  for (std::size_t i = 0; i < regions.size(); ++i) {
    results.emplace_back(regions[i]->getGlobalIndex(), std::move(faceResults[i]));
  }
  return results;
}

double determineSharpnessForEntireImage(cv::Mat const& image) {
  cv::Mat centre;
  // The crop sides are truncated to integers.
  misc::centerCrop(image, centre, static_cast<int>(image.cols * CENTRE_SHARE),
                   static_cast<int>(image.rows * CENTRE_SHARE));
  // The empty Mat is passed as the mask, so the whole crop counts.
  return ip::determineMLVSharpness(ip::computeMLVMap(centre), cv::Mat(), ip::MLV_PIXEL_COUNT,
                                   ip::MLV_ALPHA);
}

cv::Mat determineFaceRegionMask(cv::Mat const& image,
                                std::shared_ptr<segmentation::ImageRegion const> const& region,
                                std::shared_ptr<face::AbstractFaceAligner> const& aligner) {
  auto const face = face::expectFaceRegion(region, OWNER);
  auto const aligned = aligner->align(image, {face->getPixelRectangle(image)});
  // A single rectangle goes in, so any result count other than one is an error.
  if (aligned.size() != 1) {
    throw std::runtime_error(_text("Unexpected number of results from face alignment!"));
  }
  // The second element of the alignment result holds the landmarks whose hull is filled into a
  // mask the size of the image.
  return ip::createConvexHullMask(std::get<1>(aligned.front()), image.cols, image.rows,
                                  MASK_SHRINK);
}

double determineSharpnessForFaceRegion(std::shared_ptr<segmentation::FaceImageRegion const> face,
                                       cv::Mat const& image, cv::Mat const& mask) {
  // The relative width and height are scaled to pixels, and the smaller of the two is taken as the
  // face's size.
  float const size = std::min(face->getWidth() * static_cast<float>(image.cols),
                              face->getHeight() * static_cast<float>(image.rows));
  if (size < SMALLEST_FACE) throw std::runtime_error(_text("Face too small for analysis!"));
  cv::Mat const crop = face->getRoi(image);
  if (crop.rows == 0 || crop.cols == 0) {
    throw std::runtime_error(_text("Not able to extract face region!"));
  }
  // The same face rectangle cuts the mask, so the crop and the mask line up pixel for pixel.
  return computeRoiSharpness(crop, face->getRoi(mask));
}

double determineSharpnessForEyeRegion(std::shared_ptr<segmentation::FaceImageRegion const> face,
                                      cv::Mat const& image, cv::Mat const& mask) {
  // An eye box under a pixel (one the segmenter clipped at the photo's
  // edge) holds nothing to measure and is not cut: one stored beyond the
  // edge before eye boxes were clipped failed to cut, and the other eye lost
  // its measure with it.
  cv::Mat const left = face::coversNoPixel(face->getLeftEyePixelRectangle(image))
                           ? cv::Mat()
                           : face->getLeftEyeRoi(image);
  cv::Mat const right = face::coversNoPixel(face->getRightEyePixelRectangle(image))
                            ? cv::Mat()
                            : face->getRightEyeRoi(image);
  bool const leftUsable = _usable(left);
  bool const rightUsable = _usable(right);
  if (!leftUsable && !rightUsable) {
    throw std::runtime_error(_text("No eye region found or eyes too small in resolution!"));
  }
  // Only the usable eyes are measured: the right eye alone, the left eye alone, or the mean of
  // both, so left 0.4 and right 0.6 give 0.5.
  if (!leftUsable) return computeRoiSharpness(right, face->getRightEyeRoi(mask));
  double const leftValue = computeRoiSharpness(left, face->getLeftEyeRoi(mask));
  if (!rightUsable) return leftValue;
  return (leftValue + computeRoiSharpness(right, face->getRightEyeRoi(mask))) / 2.0;
}

std::shared_ptr<Tagger> createBlurLevelTagger() { return std::make_shared<TaggerSharpness>(); }

}  // namespace qor::algorithms::tagging

BOOST_DLL_ALIAS(qor::algorithms::tagging::createBlurLevelTagger, create_plugin_object)
