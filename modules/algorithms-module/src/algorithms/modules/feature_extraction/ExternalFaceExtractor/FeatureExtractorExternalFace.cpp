/*
 * Turns face-attribute scores that arrive already computed into descriptors, with no network of
 * its own. Either the image is a single row of encoded bytes, decoded one value per attribute, or
 * a tagger's intermediate results of the right length are passed on. For compute, the values are
 * tied to the global index of the single region of the configured whole-image segmenter;
 * intermediate results keep their own region index.
 */
#include "FeatureExtractorExternalFace.hpp"

#include <memory>
#include <stdexcept>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/face/Face.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/utility/PluginParameterReading.hpp"

namespace qor::algorithms::fe {

namespace {

constexpr char const* NAME = "ExternalFaceExtractor";
constexpr char const* OWNER = "FeatureExtractorExternalFace";
constexpr char const* PARAMETER_WHOLE_IMAGE_SEGMENTER = "WHOLE_IMAGE_SEGMENTER";

// One element per classified face attribute.
int _length() { return static_cast<int>(face::CLASSIFIED_FACE_ATTRIBUTES.size()); }

}  // namespace

FeatureExtractorExternalFace::FeatureExtractorExternalFace() : FeatureExtractor(NAME, 1, 0) {
  // The length is fixed at construction by the attribute list, and no parameter changes it.
  setDescriptorLength(_length());
  descriptorKind_ = 4;
}

FeatureExtractorExternalFace::~FeatureExtractorExternalFace() = default;

void FeatureExtractorExternalFace::setPluginParameters(PluginParameters const& pluginParameters) {
  auto const& own = utility::ownParameters(pluginParameters, NAME, OWNER);
  segmenter_ = utility::segmenterNameParameter(own, PARAMETER_WHOLE_IMAGE_SEGMENTER, OWNER);
  segmenterNames_.push_back(segmenter_);
}

std::vector<LocalizedDescriptorResult<float>> FeatureExtractorExternalFace::compute(
    misc::ImageWrapper& imageWrapper) const {
  cv::Mat const image = imageWrapper.getOriginal(/*minSide=*/0);
  // The region is looked up before the image is checked, so a missing region is reported ahead of
  // any size, depth or channel error.
  auto const region = utility::singleRegion(imageWrapper, segmenter_,
                                            std::string(OWNER) + ": No region segmented by ");
  int const length = _length();
  if (image.rows != 1 || image.cols != length) {
    throw std::runtime_error("Wrong Mat size. Expected 1x" + std::to_string(length) + ", got " +
                             std::to_string(image.rows) + "x" + std::to_string(image.cols) + "!");
  }
  if (image.depth() != CV_8U) {
    throw std::runtime_error("Wrong Mat depth!");
  }
  if (image.channels() != 1 && image.channels() != 3) {
    throw std::runtime_error("Wrong number of mat channels. Expected 1 or 3, got " +
                             std::to_string(image.channels()));
  }
  std::vector<float> values(static_cast<std::size_t>(length));
  std::uint8_t const* const bytes = image.ptr<std::uint8_t>(0);
  // Row 0 is the only row, so channel 0 of pixel i sits at byte i x channels; for example, pixel 2
  // of a three-channel image is at byte 6.
  for (int i = 0; i < length; ++i) {
    // Channel 0 of each pixel: the blue byte of a BGR image.
    float const byte = bytes[i * image.channels()];
    // Byte 51 becomes (51 - 1) / 100 = 0.5.
    values[static_cast<std::size_t>(i)] = (byte - 1.0f) / 100.0f;
  }
  return {LocalizedDescriptorResult<float>(region->getGlobalIndex(),
                                           Descriptor<float>(std::move(values)))};
}

std::vector<LocalizedDescriptorResult<float>> FeatureExtractorExternalFace::continueIntermediate(
    std::vector<tagging::LocalizedIntermediateResult> const& intermediateResults) const {
  // Intermediate results of any other length are skipped rather than refused.
  return descriptorsOfLength(intermediateResults, static_cast<std::size_t>(_length()));
}

std::shared_ptr<FeatureExtractor> createFeatureExtractorExternalFace() {
  return std::make_shared<FeatureExtractorExternalFace>();
}

}  // namespace qor::algorithms::fe

BOOST_DLL_ALIAS(qor::algorithms::fe::createFeatureExtractorExternalFace, create_plugin_object)
