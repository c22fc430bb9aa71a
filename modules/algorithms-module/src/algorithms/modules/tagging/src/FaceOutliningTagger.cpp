#include "qor/algorithms/tagging/FaceOutliningTagger.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace qor::algorithms::tagging {

FaceOutliningTagger::FaceOutliningTagger(std::string const& name, std::int32_t majorVersion,
                                         std::int32_t minorVersion)
    : VocabularyTagger(name, majorVersion, minorVersion) {}

FaceOutliningTagger::~FaceOutliningTagger() = default;

void FaceOutliningTagger::readFaceParameters(PluginParameters const& pluginParameters,
                                             std::string const& pluginName,
                                             std::string const& owner,
                                             std::vector<int> const& requiredIndices) {
  auto const own = utility::ownParameters(pluginParameters, pluginName, owner);
  annotationMap_ = loadLabels(own, owner, requiredIndices);
  std::string const wholeImage =
      utility::segmenterNameParameter(own, PARAMETER_WHOLE_IMAGE_SEGMENTER, owner);
  std::string const faces =
      utility::segmenterNameParameter(own, PARAMETER_FACE_REGION_SEGMENTER, owner);
  segmenterName_ = wholeImage;
  faceRegionSegmenterName_ = faces;
  segmenterNames_.push_back(wholeImage);
  segmenterNames_.push_back(faces);
  landmarkModelPath_ = utility::existingFileParameter(own, PARAMETER_LANDMARK_DETECTOR, owner);
}

void FaceOutliningTagger::loadAligner() {
  // The face segmenter's regions are turned as the heads already: a fit
  // from each is the face's, with no search of the turn again.
  aligner_ =
      std::make_shared<face::RotationalFaceAligner>(landmarkModelPath_, face::FaceTurn::GIVEN);
}

namespace {

// Fits through `aligner`, on the landmark model file `model`, only the
// faces `photo` keeps no fit of on that model, and keeps theirs. Each fit
// is the aligner's own for that one face: the aligner fits faces one by
// one.
class OncePerPhoto : public face::AbstractFaceAligner {
 public:
  OncePerPhoto(std::shared_ptr<face::AbstractFaceAligner> aligner, std::string model,
               misc::ImageWrapper& photo)
      : aligner_(std::move(aligner)), model_(std::move(model)), photo_(photo) {}

  std::vector<face::AlignedFace> align(cv::Mat const& image,
                                       std::vector<cv::RotatedRect> const& faces) const override {
    std::vector<face::AlignedFace> aligned;
    aligned.reserve(faces.size());
    for (cv::RotatedRect const& face : faces) {
      misc::FaceFit const* kept = photo_.findFaceFit(model_, face);
      if (kept == nullptr) {
        face::AlignedFace fitted = aligner_->align(image, {face}).at(0);
        kept = &photo_.keepFaceFit({model_, face, std::get<0>(fitted), std::get<1>(fitted)});
      }
      aligned.emplace_back(kept->aligned, kept->landmarks);
    }
    return aligned;
  }

  std::vector<std::vector<cv::Point>> detectLandmarks(
      cv::Mat const& image, std::vector<cv::RotatedRect> const& faces) const override {
    std::vector<std::vector<cv::Point>> landmarks;
    for (face::AlignedFace& face : align(image, faces)) {
      landmarks.push_back(std::move(std::get<1>(face)));
    }
    return landmarks;
  }

 private:
  std::shared_ptr<face::AbstractFaceAligner> aligner_;
  std::string model_;
  misc::ImageWrapper& photo_;
};

}  // namespace

std::shared_ptr<face::AbstractFaceAligner> FaceOutliningTagger::alignerOnce(
    misc::ImageWrapper& photo, std::string const& owner) const {
  return std::make_shared<OncePerPhoto>(aligner(owner), landmarkModelPath_, photo);
}

std::shared_ptr<face::AbstractFaceAligner> const& FaceOutliningTagger::aligner(
    std::string const& owner) const {
  if (!aligner_) throw std::runtime_error(owner + ": loadResources() has to be called first!");
  return aligner_;
}

}  // namespace qor::algorithms::tagging
