/*
 * Holds the settings of one neural network (inference engine, model files, resize and colour
 * handling, thread and stream counts) plus optional image, label, PCA and layer settings.
 * NeuralNetworkParameterDraft collects values in optional fields, and build() turns them into a
 * NeuralNetworkParameters. Build fails at once when definitionFile, modelFile, numThreads or
 * numStreams is unset. Every other optional is passed through as it is, and its getter throws the
 * same kind of error only when that value is first read. Both kinds of check share the _required
 * helper, so all missing-value messages have the same shape.
 */
#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"

#include <stdexcept>

namespace qor::algorithms::misc {

namespace {

// Returns a reference into the optional itself, not a copy. A getter's result is therefore valid
// only while its NeuralNetworkParameters object lives. An empty optional throws std::runtime_error
// naming `field`, e.g. NeuralNetworkParameters - 'imageWidth' not set!
template <typename T>
const T& _required(const boost::optional<T>& value, const char* field) {
  if (!value) {
    throw std::runtime_error(std::string("NeuralNetworkParameters - '") + field + "' not set!");
  }
  return *value;
}

}  // namespace

// Stores every argument as given without checking it. Unset optionals stay unset, and the failure
// surfaces later in the matching getter.
NeuralNetworkParameters::NeuralNetworkParameters(
    const neural_net_interface::InferenceEngine& inferenceEngine, const std::string& definitionFile,
    const std::string& modelFile, const ResizeMethod& resizeMethod, const ColorSpace& colorSpace,
    const unsigned& numThreads, const unsigned& numStreams, const boost::optional<int>& imageWidth,
    const boost::optional<int>& imageHeight, const boost::optional<unsigned>& batchSize,
    const boost::optional<std::string>& labelFile, const boost::optional<int>& rejectionClassIndex,
    const boost::optional<std::string>& pcaFile,
    const boost::optional<unsigned>& featureSizeBeforePca,
    const boost::optional<unsigned>& featureSizeAfterPca,
    const boost::optional<std::string>& usedLayerTagger,
    const boost::optional<std::string>& usedLayerFeatureExtractor)
    : inferenceEngine_(inferenceEngine),
      definitionFile_(definitionFile),
      modelFile_(modelFile),
      resizeMethod_(resizeMethod),
      colorSpace_(colorSpace),
      numThreads_(numThreads),
      numStreams_(numStreams),
      imageWidth_(imageWidth),
      imageHeight_(imageHeight),
      batchSize_(batchSize),
      labelFile_(labelFile),
      rejectionClassIndex_(rejectionClassIndex),
      pcaFile_(pcaFile),
      featureSizeBeforePca_(featureSizeBeforePca),
      featureSizeAfterPca_(featureSizeAfterPca),
      usedLayerTagger_(usedLayerTagger),
      usedLayerFeatureExtractor_(usedLayerFeatureExtractor) {}

// Each optional getter throws instead of falling back to a default, so callers that may meet an
// unset value must not call it blindly.
const int& NeuralNetworkParameters::getImageWidth() const {
  return _required(imageWidth_, "imageWidth");
}
const int& NeuralNetworkParameters::getImageHeight() const {
  return _required(imageHeight_, "imageHeight");
}
const unsigned& NeuralNetworkParameters::getBatchSize() const {
  return _required(batchSize_, "batchSize");
}
const std::string& NeuralNetworkParameters::getLabelFile() const {
  return _required(labelFile_, "labelFile");
}
const int& NeuralNetworkParameters::getRejectionClassIndex() const {
  return _required(rejectionClassIndex_, "rejectionClassIndex");
}
const std::string& NeuralNetworkParameters::getPcaFile() const {
  return _required(pcaFile_, "pcaFile");
}
const unsigned& NeuralNetworkParameters::getFeatureSizeBeforePca() const {
  return _required(featureSizeBeforePca_, "featureSizeBeforePca");
}
const unsigned& NeuralNetworkParameters::getFeatureSizeAfterPca() const {
  return _required(featureSizeAfterPca_, "featureSizeAfterPca");
}
// The text in these messages follows the getter name (layerUsedByTagger) rather than the member
// name, so grep for that when tracing an error.
const std::string& NeuralNetworkParameters::getLayerUsedByTagger() const {
  return _required(usedLayerTagger_, "layerUsedByTagger");
}
const std::string& NeuralNetworkParameters::getLayerUsedByFeatureExtractor() const {
  return _required(usedLayerFeatureExtractor_, "layerUsedByFeatureExtractor");
}

// Only four fields are checked at build time. inferenceEngine, resizeMethod and colorSpace are
// taken unchecked, and the remaining optionals are copied through so their absence is reported by
// the getters.
NeuralNetworkParameters NeuralNetworkParameterDraft::build() const {
  return NeuralNetworkParameters(
      inferenceEngine, _required(definitionFile, "definitionFile"),
      _required(modelFile, "modelFile"), resizeMethod, colorSpace,
      _required(numThreads, "numThreads"), _required(numStreams, "numStreams"), imageWidth,
      imageHeight, batchSize, labelFile, rejectionClassIndex, pcaFile, featureSizeBeforePca,
      featureSizeAfterPca, usedLayerTagger, usedLayerFeatureExtractor);
}

}  // namespace qor::algorithms::misc
