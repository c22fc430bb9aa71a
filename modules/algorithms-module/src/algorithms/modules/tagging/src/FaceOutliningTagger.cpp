#include "qor/algorithms/tagging/FaceOutliningTagger.hpp"

#include <stdexcept>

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
  aligner_ = std::make_shared<face::RotationalFaceAligner>(landmarkModelPath_);
}

std::shared_ptr<face::AbstractFaceAligner> const& FaceOutliningTagger::aligner(
    std::string const& owner) const {
  if (!aligner_) throw std::runtime_error(owner + ": loadResources() has to be called first!");
  return aligner_;
}

}  // namespace qor::algorithms::tagging
