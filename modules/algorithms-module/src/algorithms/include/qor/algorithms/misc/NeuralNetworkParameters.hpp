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
    return inferenceEngine_;
  }
  /// Empty for engines that need no definition file.
  const std::string& getDefinitionFile() const { return definitionFile_; }
  const std::string& getModelFile() const { return modelFile_; }
  const ResizeMethod& getResizeMethod() const { return resizeMethod_; }
  const ColorSpace& getColorSpace() const { return colorSpace_; }
  const unsigned& getNumThreads() const { return numThreads_; }
  const unsigned& getNumStreams() const { return numStreams_; }

  bool hasImageWidth() const { return imageWidth_.has_value(); }
  bool hasImageHeight() const { return imageHeight_.has_value(); }
  bool hasBatchSize() const { return batchSize_.has_value(); }
  bool hasLabelFile() const { return labelFile_.has_value(); }
  bool hasRejectionClassIndex() const { return rejectionClassIndex_.has_value(); }
  bool hasPcaFile() const { return pcaFile_.has_value(); }
  bool hasFeatureSizeBeforePca() const { return featureSizeBeforePca_.has_value(); }
  bool hasFeatureSizeAfterPca() const { return featureSizeAfterPca_.has_value(); }
  bool hasLayerUsedByTagger() const { return usedLayerTagger_.has_value(); }
  bool hasLayerUsedByFeatureExtractor() const { return usedLayerFeatureExtractor_.has_value(); }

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
  neural_net_interface::InferenceEngine inferenceEngine_;
  std::string definitionFile_;
  std::string modelFile_;
  ResizeMethod resizeMethod_;
  ColorSpace colorSpace_;
  unsigned numThreads_;
  unsigned numStreams_;
  boost::optional<int> imageWidth_;
  boost::optional<int> imageHeight_;
  boost::optional<unsigned> batchSize_;
  boost::optional<std::string> labelFile_;
  boost::optional<int> rejectionClassIndex_;
  boost::optional<std::string> pcaFile_;
  boost::optional<unsigned> featureSizeBeforePca_;
  boost::optional<unsigned> featureSizeAfterPca_;
  boost::optional<std::string> usedLayerTagger_;
  boost::optional<std::string> usedLayerFeatureExtractor_;
};

}  // namespace qor::algorithms::misc
