/*
 * Turns a text prompt into a float descriptor through a tokenizer and one neural network.
 * setPluginParameters builds the tokenizer from the "VOCAB" parameter, setNeuralNetFactory records
 * the factory and the first network assigned to "PromptEncoder", and loadResources fetches that
 * network from the factory. encode needs both the tokenizer and the network, so it throws until
 * setPluginParameters and loadResources have run, and loadResources throws until
 * setNeuralNetFactory has run.
 */
#include "PromptEncoder.hpp"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/utility/PluginParameterReading.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"
#include "qor/neural_net_interface/Tensor.hpp"
#include "qor/nlp/SimpleTokenizer.hpp"

namespace qor::algorithms::text_encoder {

namespace {

constexpr char const* NAME = "PromptEncoder";
constexpr char const* PARAMETER_VOCAB = "VOCAB";
// The text network's input: 77 token ids, longer prompts cut.
constexpr unsigned CONTEXT_LENGTH = 77;
constexpr bool TRUNCATE = true;

// clang-format off
constexpr char const* NO_FACTORY   = "PromptEncoder: setNeuralNetFactory() has to be called first!";
constexpr char const* NO_NETWORK   = "PromptEncoder: Neural network was not loaded! Make sure to call 'loadResources'!";
constexpr char const* NO_TOKENIZER = "PromptEncoder: Tokenizer was not loaded! Make sure to call 'setPluginParameters'!";
constexpr char const* NOT_ONE_OUTPUT = "PromptEncoder: Expected exactly one output in textencoder network!";
constexpr char const* INVALID_RESULT = "PromptEncoder: Invalid result from neural network!";
// clang-format on

}  // namespace

PromptEncoder::PromptEncoder() : TextEncoder(NAME, 1, 0) {}

PromptEncoder::~PromptEncoder() = default;

void PromptEncoder::setPluginParameters(PluginParameters const& pluginParameters) {
  auto const& own = utility::ownParameters(pluginParameters, NAME, NAME);
  std::string const merges = utility::requiredParameter(own, PARAMETER_VOCAB, NAME);
  tokenizer_ = std::make_shared<nlp::SimpleTokenizer>(merges);
}

void PromptEncoder::setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) {
  // The lookup and the parameter check both run before any member is assigned, so a throw leaves
  // the earlier factory and name in place.
  std::string network = neuralNetFactory->getFirstAssignedNeuralNet(NAME);
  // Only checked: a network without parameters cannot be made later.
  neuralNetFactory->getNeuralNetworkParameters(network);
  neuralNetFactory_ = neuralNetFactory;
  networkName_ = std::move(network);
}

void PromptEncoder::loadResources() {
  if (neuralNetFactory_ == nullptr) {
    throw std::runtime_error(NO_FACTORY);
  }
  // createIfMissing builds the network in the factory if no instance exists yet.
  network_ = neuralNetFactory_->getNeuralNet(networkName_, /*createIfMissing=*/true);
}

fe::Descriptor<float> PromptEncoder::encode(std::string const& prompt) const {
  if (!network_) {
    throw std::runtime_error(NO_NETWORK);
  }
  if (!tokenizer_) {
    throw std::runtime_error(NO_TOKENIZER);
  }
  // Always 77 ids, because longer prompts are cut rather than refused.
  std::vector<int> const ids = tokenizer_->tokenize(prompt, CONTEXT_LENGTH, TRUNCATE);
  // The tensor is built from raw bytes marked INT32, so the ids are first copied into 32-bit
  // integers whatever the width of int.
  std::vector<std::int32_t> const values(ids.begin(), ids.end());
  auto const input = std::make_shared<neural_net_interface::Tensor>(
      reinterpret_cast<std::uint8_t const*>(values.data()),
      neural_net_interface::Shape{1, static_cast<int>(values.size())},
      neural_net_interface::UnderlyingDataType::INT32);
  // The single output name is used both to request the forward pass and to find its result.
  std::vector<std::string> const outputs = network_->getOutputNames();
  if (outputs.size() != 1) {
    throw std::invalid_argument(NOT_ONE_OUTPUT);
  }
  auto const result = network_->forward(input, outputs);
  if (result.size() != 1) {
    throw std::invalid_argument(INVALID_RESULT);
  }
  // checkedAt looks up the result under that name, and the flattened floats become the
  // descriptor's values.
  return fe::Descriptor<float>(independent::checkedAt(result, outputs.front())->flattenAsFloat());
}

std::shared_ptr<TextEncoder> createPromptEncoder() { return std::make_shared<PromptEncoder>(); }

}  // namespace qor::algorithms::text_encoder

// Exports the factory under "create_plugin_object" for loading the plug-in through boost::dll.
BOOST_DLL_ALIAS(qor::algorithms::text_encoder::createPromptEncoder, create_plugin_object)
