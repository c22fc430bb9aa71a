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

/// A network's parameters while a configuration is read, from the starting
/// values every reader shares: engine intel, resize method DEFAULT, colour
/// space BGR, everything else unset. Readers check the required values with
/// their own texts, then build().
struct NeuralNetworkParameterDraft {
  neural_net_interface::InferenceEngine inferenceEngine =
      neural_net_interface::InferenceEngine::INTEL;
  boost::optional<std::string> definitionFile;
  boost::optional<std::string> modelFile;
  ResizeMethod resizeMethod = ResizeMethod::DEFAULT;
  ColorSpace colorSpace = ColorSpace::BGR;
  boost::optional<unsigned> numThreads;
  boost::optional<unsigned> numStreams;
  boost::optional<int> imageWidth;
  boost::optional<int> imageHeight;
  boost::optional<unsigned> batchSize;
  boost::optional<std::string> labelFile;
  boost::optional<int> rejectionClassIndex;
  boost::optional<std::string> pcaFile;
  boost::optional<unsigned> featureSizeBeforePca;
  boost::optional<unsigned> featureSizeAfterPca;
  boost::optional<std::string> usedLayerTagger;
  boost::optional<std::string> usedLayerFeatureExtractor;

  /// The parameters. An unset required value (definition and model file,
  /// thread and stream count) throws std::runtime_error
  /// "NeuralNetworkParameters - '<field>' not set!".
  NeuralNetworkParameters build() const;
};

}  // namespace qor::algorithms::misc
