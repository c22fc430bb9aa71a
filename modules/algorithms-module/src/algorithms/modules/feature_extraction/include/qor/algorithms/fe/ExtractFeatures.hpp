#pragma once

// The embedding of an image by a feature-extraction network: the image is
// brought to the network's input size (scaled to cover it with
// Pillow-compatible bicubic resampling, then the centre cut out), the network
// runs, and its one output, named by the network's feature-extractor layer,
// is the feature vector of shape [1, N]. Shared by the taggers that work on
// embeddings and by the scene-embedding extractor.
//
// Callable from several threads at once: the factory's parameters are only
// read, the network is taken under the factory's lock and runs its own
// concurrent calls.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "qor/algorithms/fe/Descriptor.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"

namespace qor::neural_net_interface {
class Tensor;
}

namespace qor::algorithms::fe {

/// The feature vector of `image` (8-bit, in the network's channel order) by
/// network `netName` of the factory (made on first use), shared with the
/// network's result. Throws std::runtime_error "Expected a single output
/// from feature extraction network!", "Could not find feature output with
/// name '<layer>'!", "Expected a 2-Tensor as output from feature extraction
/// network!" or "Expected batch size of 1 to be returned from the feature
/// extraction network!"; the factory's, the parameters' ("... not set!")
/// and the network's errors pass.
std::shared_ptr<neural_net_interface::Tensor> extractFeatures(cv::Mat const& image,
                                                              misc::NeuralNetFactory* factory,
                                                              std::string const& netName);

/// The same for the photo of `wrapper`, taken in RGB at the network's input
/// size through the wrapper's cache, never enlarged: AlgorithmsException 100
/// "ImageWrapper: Image is too small." for a photo narrower or lower than
/// the input.
std::shared_ptr<neural_net_interface::Tensor> extractFeatures(misc::ImageWrapper& wrapper,
                                                              misc::NeuralNetFactory* factory,
                                                              std::string const& netName);

/// The wrapper form's feature vector as the one descriptor of region
/// `regionIndex`, the input taggers take from a feature extractor; its
/// errors.
std::vector<LocalizedDescriptorResult<float>> describeRegion(misc::ImageWrapper& wrapper,
                                                             misc::NeuralNetFactory* factory,
                                                             std::string const& netName,
                                                             std::int32_t regionIndex);

}  // namespace qor::algorithms::fe
