#pragma once

#include <string>

#include <boost/optional.hpp>

#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/neural_net_interface/InferenceEngine.hpp"

namespace qor::algorithms::misc {

/// The settings of one network: model files, input preparation, label and
/// projection files and the layers its users read. A plain value; the
/// constructor checks nothing (the configuration readers check). Field order
/// is shared with every plug-in library.
class NeuralNetworkParameters {
 public:
  NeuralNetworkParameters(const neural_net_interface::InferenceEngine& inferenceEngine,
                          const std::string& definitionFile, const std::string& modelFile,
                          const ResizeMethod& resizeMethod, const ColorSpace& colorSpace,
                          const unsigned& numThreads, const unsigned& numStreams,
                          const boost::optional<int>& imageWidth,
                          const boost::optional<int>& imageHeight,
                          const boost::optional<unsigned>& batchSize,
                          const boost::optional<std::string>& labelFile,
                          const boost::optional<int>& rejectionClassIndex,
                          const boost::optional<std::string>& pcaFile,
                          const boost::optional<unsigned>& featureSizeBeforePca,
                          const boost::optional<unsigned>& featureSizeAfterPca,
                          const boost::optional<std::string>& usedLayerTagger,
                          const boost::optional<std::string>& usedLayerFeatureExtractor);

  const neural_net_interface::InferenceEngine& getInferenceEngine() const {
    return _inferenceEngine;
  }
  /// Empty for engines that need no definition file.
  const std::string& getDefinitionFile() const { return _definitionFile; }
  const std::string& getModelFile() const { return _modelFile; }
  const ResizeMethod& getResizeMethod() const { return _resizeMethod; }
  const ColorSpace& getColorSpace() const { return _colorSpace; }
  const unsigned& getNumThreads() const { return _numThreads; }
  const unsigned& getNumStreams() const { return _numStreams; }

  bool hasImageWidth() const { return _imageWidth.has_value(); }
  bool hasImageHeight() const { return _imageHeight.has_value(); }
  bool hasBatchSize() const { return _batchSize.has_value(); }
  bool hasLabelFile() const { return _labelFile.has_value(); }
  bool hasRejectionClassIndex() const { return _rejectionClassIndex.has_value(); }
  bool hasPcaFile() const { return _pcaFile.has_value(); }
  bool hasFeatureSizeBeforePca() const { return _featureSizeBeforePca.has_value(); }
  bool hasFeatureSizeAfterPca() const { return _featureSizeAfterPca.has_value(); }
  bool hasLayerUsedByTagger() const { return _usedLayerTagger.has_value(); }
  bool hasLayerUsedByFeatureExtractor() const { return _usedLayerFeatureExtractor.has_value(); }

  /// The getters below throw std::runtime_error "NeuralNetworkParameters -
  /// '<field>' not set!" when the value is not set.
  const int& getImageWidth() const;
  const int& getImageHeight() const;
  const unsigned& getBatchSize() const;
  const std::string& getLabelFile() const;
  const int& getRejectionClassIndex() const;
  const std::string& getPcaFile() const;
  const unsigned& getFeatureSizeBeforePca() const;
  const unsigned& getFeatureSizeAfterPca() const;
  const std::string& getLayerUsedByTagger() const;
  const std::string& getLayerUsedByFeatureExtractor() const;

 private:
  neural_net_interface::InferenceEngine _inferenceEngine;
  std::string _definitionFile;
  std::string _modelFile;
  ResizeMethod _resizeMethod;
  ColorSpace _colorSpace;
  unsigned _numThreads;
  unsigned _numStreams;
  boost::optional<int> _imageWidth;
  boost::optional<int> _imageHeight;
  boost::optional<unsigned> _batchSize;
  boost::optional<std::string> _labelFile;
  boost::optional<int> _rejectionClassIndex;
  boost::optional<std::string> _pcaFile;
  boost::optional<unsigned> _featureSizeBeforePca;
  boost::optional<unsigned> _featureSizeAfterPca;
  boost::optional<std::string> _usedLayerTagger;
  boost::optional<std::string> _usedLayerFeatureExtractor;
};

}  // namespace qor::algorithms::misc
