/*
 * Runs an image through a named feature network and returns its single 2-D output, after resizing
 * and centre-cropping to the input size given by the network's parameters. The wrapper overload
 * first takes a stored RGB copy at that size and hands it to the cv::Mat overload. describeRegion
 * flattens the resulting tensor into one descriptor for a given region. A mismatch in output
 * count, output name, rank or batch size throws std::runtime_error.
 */
#include "qor/algorithms/fe/ExtractFeatures.hpp"

#include <stdexcept>

#include "qor/algorithms/misc/ImagePreprocessing.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"

namespace qor::algorithms::fe {

std::shared_ptr<neural_net_interface::Tensor> extractFeatures(cv::Mat const& image,
                                                              misc::NeuralNetFactory* factory,
                                                              std::string const& netName) {
  misc::NeuralNetworkParameters const parameters = factory->getNeuralNetworkParameters(netName);
  std::shared_ptr<neural_net_interface::NeuralNet> const net =
      factory->getNeuralNet(netName, /*createIfMissing=*/true);
  int const width = parameters.getImageWidth();
  int const height = parameters.getImageHeight();
  cv::Mat covering;
  misc::resize(image, covering, cv::Size(width, height),
               misc::ResizeMethod::OVERFLOW_PILLOW_BICUBIC);
  cv::Mat input;
  // The resized image is cut to exactly width x height, so the tensor has the network's input size
  // whatever the source aspect ratio.
  misc::centerCrop(covering, input, width, height);

  auto const outputs = net->forward(std::make_shared<neural_net_interface::ImageTensor>(input), {});
  if (outputs.size() != 1) {
    throw std::runtime_error("Expected a single output from feature extraction network!");
  }
  std::string const& layer = parameters.getLayerUsedByFeatureExtractor();
  // With exactly one output checked above, its name must equal the layer the parameters name for
  // feature extraction.
  auto const& [name, features] = *outputs.begin();
  if (name != layer) {
    throw std::runtime_error("Could not find feature output with name '" + layer + "'!");
  }
  auto const& shape = *features->shape();
  if (shape.size() != 2) {
    throw std::runtime_error("Expected a 2-Tensor as output from feature extraction network!");
  }
  // The shape must be 1 x N, so flattenAsFloat in describeRegion yields the N features of this one
  // image.
  if (shape[0] != 1) {
    throw std::runtime_error(
        "Expected batch size of 1 to be returned from the feature extraction network!");
  }
  return features;
}

std::shared_ptr<neural_net_interface::Tensor> extractFeatures(misc::ImageWrapper& wrapper,
                                                              misc::NeuralNetFactory* factory,
                                                              std::string const& netName) {
  misc::NeuralNetworkParameters const parameters = factory->getNeuralNetworkParameters(netName);
  // No upscaling here: a stored copy smaller than the input size is still resized and cropped by
  // the cv::Mat overload.
  cv::Mat const image = wrapper.getImage(static_cast<unsigned>(parameters.getImageWidth()),
                                         static_cast<unsigned>(parameters.getImageHeight()),
                                         misc::ResizeMethod::OVERFLOW_PILLOW_BICUBIC,
                                         misc::ResizeSource::BEST_STORED_COPY,
                                         misc::ColorSpace::RGB, /*allowUpscale=*/false);
  return extractFeatures(image, factory, netName);
}

std::vector<LocalizedDescriptorResult<float>> describeRegion(misc::ImageWrapper& wrapper,
                                                             misc::NeuralNetFactory* factory,
                                                             std::string const& netName,
                                                             std::int32_t regionIndex) {
  return {{regionIndex,
           Descriptor<float>(extractFeatures(wrapper, factory, netName)->flattenAsFloat())}};
}

}  // namespace qor::algorithms::fe
