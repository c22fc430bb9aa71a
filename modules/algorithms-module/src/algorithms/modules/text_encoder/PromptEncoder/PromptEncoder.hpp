#pragma once

#include <memory>
#include <string>

#include "qor/algorithms/text_encoder/TextEncoder.hpp"

namespace qor::neural_net_interface {
class NeuralNet;
}

namespace qor::nlp {
class SimpleTokenizer;
}

namespace qor::algorithms::text_encoder {

/// The text-encoder plug-in "PromptEncoder", version 1.0: a free-text search
/// prompt (English) as a descriptor in the space of the scene embeddings.
/// The prompt becomes 77 token ids of the byte-level BPE tokenizer (start,
/// at most 75 symbols, end, zeros; longer prompts are cut), which the one
/// network assigned to the plug-in turns into one float output, the
/// descriptor's values as they come.
///
/// encode is const, changes nothing and may run on several threads at once
/// (the tokenizer keeps no state, the network has its own pool of model
/// instances). The set-up operations run while no encode runs, each
/// replacing what it sets; a failed call leaves everything as it was.
class PromptEncoder : public TextEncoder {
 public:
  PromptEncoder();
  ~PromptEncoder() override;

  /// A new tokenizer from the merges file named by "VOCAB":
  /// "PromptEncoder: Required plugin parameters not found!" without an
  /// entry, "PromptEncoder: Required plugin parameter VOCAB could not be
  /// found!" without the key; the tokenizer's errors pass.
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// Keeps the factory (not owned) and the first network assigned to the
  /// plug-in, whose parameters must exist. The factory's errors pass; an
  /// assignment of no network at all is refused like a missing one.
  void setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) override;

  /// Takes the network from the factory, making it there on first use;
  /// "PromptEncoder: setNeuralNetFactory() has to be called first!" without
  /// a factory.
  void loadResources() override;

  /// The prompt's descriptor. std::runtime_error "PromptEncoder: Neural
  /// network was not loaded! Make sure to call 'loadResources'!" or
  /// "PromptEncoder: Tokenizer was not loaded! Make sure to call
  /// 'setPluginParameters'!"; std::invalid_argument "PromptEncoder: Expected
  /// exactly one output in textencoder network!" or "PromptEncoder: Invalid
  /// result from neural network!"; the network's and the tensor's errors
  /// ("Underlying type must be float!").
  fe::Descriptor<float> encode(std::string const& prompt) const override;

 private:
  std::string networkName_;
  std::shared_ptr<neural_net_interface::NeuralNet> network_;
  std::shared_ptr<nlp::SimpleTokenizer> tokenizer_;
};

}  // namespace qor::algorithms::text_encoder
