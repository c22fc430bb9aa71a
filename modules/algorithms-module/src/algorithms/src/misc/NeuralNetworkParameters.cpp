#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"

#include <stdexcept>

namespace qor::algorithms::misc {

namespace {

template <typename T>
const T& _required(const boost::optional<T>& value, const char* field) {
  if (!value) {
    throw std::runtime_error(std::string("NeuralNetworkParameters - '") + field + "' not set!");
  }
  return *value;
}

}  // namespace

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
    : _inferenceEngine(inferenceEngine),
      _definitionFile(definitionFile),
      _modelFile(modelFile),
      _resizeMethod(resizeMethod),
      _colorSpace(colorSpace),
      _numThreads(numThreads),
      _numStreams(numStreams),
      _imageWidth(imageWidth),
      _imageHeight(imageHeight),
      _batchSize(batchSize),
      _labelFile(labelFile),
      _rejectionClassIndex(rejectionClassIndex),
      _pcaFile(pcaFile),
      _featureSizeBeforePca(featureSizeBeforePca),
      _featureSizeAfterPca(featureSizeAfterPca),
      _usedLayerTagger(usedLayerTagger),
      _usedLayerFeatureExtractor(usedLayerFeatureExtractor) {}

const int& NeuralNetworkParameters::getImageWidth() const {
  return _required(_imageWidth, "imageWidth");
}
const int& NeuralNetworkParameters::getImageHeight() const {
  return _required(_imageHeight, "imageHeight");
}
const unsigned& NeuralNetworkParameters::getBatchSize() const {
  return _required(_batchSize, "batchSize");
}
const std::string& NeuralNetworkParameters::getLabelFile() const {
  return _required(_labelFile, "labelFile");
}
const int& NeuralNetworkParameters::getRejectionClassIndex() const {
  return _required(_rejectionClassIndex, "rejectionClassIndex");
}
const std::string& NeuralNetworkParameters::getPcaFile() const {
  return _required(_pcaFile, "pcaFile");
}
const unsigned& NeuralNetworkParameters::getFeatureSizeBeforePca() const {
  return _required(_featureSizeBeforePca, "featureSizeBeforePca");
}
const unsigned& NeuralNetworkParameters::getFeatureSizeAfterPca() const {
  return _required(_featureSizeAfterPca, "featureSizeAfterPca");
}
const std::string& NeuralNetworkParameters::getLayerUsedByTagger() const {
  return _required(_usedLayerTagger, "layerUsedByTagger");
}
const std::string& NeuralNetworkParameters::getLayerUsedByFeatureExtractor() const {
  return _required(_usedLayerFeatureExtractor, "layerUsedByFeatureExtractor");
}

}  // namespace qor::algorithms::misc
