// The prompt encoder, loaded through the framework's loader, with the merges
// file the build learns and tiny text networks: an identity network shows
// the token ids the network receives.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"
#include "qor/neural_net_interface/Tensor.hpp"

namespace qor::algorithms {
namespace prompt_encoder_test {

using testing::errorText;
using text_encoder::TextEncoder;

std::string const MERGES = testing::dataFile("PromptEncoder/bpe_simple_vocab_16e6.txt.gz");
PluginParameters const PARAMETERS = {{"PromptEncoder", {{"VOCAB", MERGES}}}};

// The ids as the identity network gives them back: start, ids, end, zeros.
std::vector<float> _framed(std::vector<float> ids) {
  // The ids are framed in three steps: the start id goes in front, the end id goes after the last
  // id, and zeros pad the result to 77. Empty ids give 49406, 49407 and then 75 zeros. Exactly 75
  // ids fill all 77 places with no padding.
  ids.insert(ids.begin(), 49406.0f);
  ids.push_back(49407.0f);
  ids.resize(77, 0.0f);
  return ids;
}

class PromptEncoderTest : public ::testing::Test {
 protected:
  // The factory outlives the test; what it holds may come from the plug-in's
  // code, which must still be loaded when it goes.
  void TearDown() override { misc::NeuralNetFactory::instance().reset(); }

  // A prompt encoder set up in the engine's order with the network `model`.
  std::shared_ptr<TextEncoder> encoderOver(std::string const& model) {
    // The assignment lists "zNet" after "promptNet", and no network is configured for "zNet".
    // setNeuralNetFactory still succeeds here. In SetUpFailures, an unconfigured "missingNet" as
    // the only entry fails.
    auto& factory = testing::configureFactory({{"promptNet", model}}, {},
                                              {{"PromptEncoder", {"promptNet", "zNet"}}});
    // The steps run in this order: factory, then parameters, then loadResources. SetUpFailures
    // shows that loadResources fails without a factory, and that encode fails without a tokenizer
    // or a loaded network.
    auto encoder = testing::loadPlugin<TextEncoder>("PromptEncoder");
    encoder->setNeuralNetFactory(&factory);
    encoder->setPluginParameters(PARAMETERS);
    encoder->loadResources();
    return encoder;
  }
};

TEST_F(PromptEncoderTest, TheNetworkReceivesTheTokenIds) {
  auto const encoder = encoderOver("prompt_identity");
  // An empty prompt still gets the start and end ids and the padding.
  EXPECT_EQ(encoder->encode("").values, _framed({}));
  std::string words;
  // A hundred words give a hundred ids, but only 75 of them fit between the start and end ids. The
  // expectation therefore holds exactly 75 copies of the same id.
  for (int i = 0; i < 100; ++i) words += "a ";
  // "a" is the letter ending a word: 256 + its place in the byte order.
  EXPECT_EQ(encoder->encode(words).values, _framed(std::vector<float>(75, 320.0f)));
  // The extra spaces add no ids, and "A" gives the same id as "a" in the longer prompt.
  EXPECT_EQ(encoder->encode("  A  ").values, _framed({320.0f}));
}

TEST_F(PromptEncoderTest, NetworksWithOtherOutputsAreRefused) {
  // errorText wraps both the set-up and the encode call, so each case passes whichever of the two
  // steps throws the message.
  EXPECT_EQ(errorText([&] { encoderOver("prompt_two_outputs")->encode("dog"); }),
            "PromptEncoder: Expected exactly one output in textencoder network!");
  EXPECT_EQ(errorText([&] { encoderOver("prompt_int_output")->encode("dog"); }),
            "Underlying type must be float!");

  // A network whose result holds other than its one output.
  auto const encoder = encoderOver("prompt_identity");
  // Assigning through the reference this call returns replaces the network the factory holds. The
  // fake declares the single output name "ids" but returns two entries.
  misc::NeuralNetFactory::instance().getNeuralNet("promptNet", true) =
      std::make_shared<testing::FakeNeuralNet>(
          [](std::shared_ptr<neural_net_interface::Tensor> const& input) {
            return testing::Outputs{{"ids", input}, {"more", input}};
          },
          std::vector<std::string>{"ids"});
  // The encoder is loaded again so that it takes the replaced network from the factory.
  encoder->loadResources();
  EXPECT_EQ(errorText([&] { encoder->encode("dog"); }),
            "PromptEncoder: Invalid result from neural network!");
}

TEST_F(PromptEncoderTest, SetUpFailures) {
  auto& factory = testing::configureFactory({{"promptNet", "prompt_identity"}}, {},
                                            {{"PromptEncoder", {"promptNet"}}});
  auto const encoder = testing::loadPlugin<TextEncoder>("PromptEncoder");
  // The errors check the set-up order. loadResources needs the factory first. encode needs a
  // loaded network, and then it needs a tokenizer from setPluginParameters.
  EXPECT_EQ(errorText([&] { encoder->loadResources(); }),
            "PromptEncoder: setNeuralNetFactory() has to be called first!");
  EXPECT_EQ(errorText([&] { encoder->encode("dog"); }),
            "PromptEncoder: Neural network was not loaded! Make sure to call 'loadResources'!");
  encoder->setNeuralNetFactory(&factory);
  encoder->loadResources();
  EXPECT_EQ(errorText([&] { encoder->encode("dog"); }),
            "PromptEncoder: Tokenizer was not loaded! Make sure to call 'setPluginParameters'!");

  struct Case {
    PluginParameters parameters;
    std::string error;
  };
  // This path names a merges file that the loader cannot open.
  std::string const missing = testing::dataFile("PromptEncoder/missing.txt.gz");
  // clang-format off
  Case const cases[] = {
      {{},                                                 "PromptEncoder: Required plugin parameters not found!"},
      {{{"PromptEncoder", {}}},                            "PromptEncoder: Required plugin parameter VOCAB could not be found!"},
      {{{"PromptEncoder", {{"vocab", MERGES}}}},           "PromptEncoder: Required plugin parameter VOCAB could not be found!"},
      {{{"PromptEncoder", {{"VOCAB", missing}}}},          "Unable to load tokenizer file " + missing},
  };
  // clang-format on
  encoder->setPluginParameters(PARAMETERS);
  // One encoder takes every bad parameter set in turn. The lowercase "vocab" key is not accepted
  // as VOCAB.
  for (Case const& c : cases) {
    EXPECT_EQ(errorText([&] { encoder->setPluginParameters(c.parameters); }), c.error);
    // The earlier tokenizer stays in use.
    EXPECT_EQ(encoder->encode("").values, _framed({}));
  }

  // A fresh encoder starts with no factory. Its failures depend only on the assignment map set on
  // the shared factory just before each call.
  auto const other = testing::loadPlugin<TextEncoder>("PromptEncoder");
  factory.setAssignmentMap({{"PromptEncoder", {}}});
  EXPECT_EQ(errorText([&] { other->setNeuralNetFactory(&factory); }),
            "NeuralNetFactory - Neural net assignment for PromptEncoder not found!");
  factory.setAssignmentMap({{"Another", {"promptNet"}}});
  EXPECT_EQ(errorText([&] { other->setNeuralNetFactory(&factory); }),
            "NeuralNetFactory - Neural net assignment for PromptEncoder not found!");
  factory.setAssignmentMap({{"PromptEncoder", {"missingNet"}}});
  EXPECT_EQ(errorText([&] { other->setNeuralNetFactory(&factory); }),
            "NeuralNetFactory - Neural network parameters for neural net 'missingNet' not found!");
  // Nothing was kept by the failed calls.
  EXPECT_EQ(errorText([&] { other->loadResources(); }),
            "PromptEncoder: setNeuralNetFactory() has to be called first!");
}

// A second loadResources leaves the factory's network object unchanged, and the encoder still
// encodes with it.
TEST_F(PromptEncoderTest, LoadingTwiceTakesTheFactorysNetwork) {
  auto const encoder = encoderOver("prompt_identity");
  auto const before = misc::NeuralNetFactory::instance().getNeuralNet("promptNet", false);
  encoder->loadResources();
  EXPECT_EQ(misc::NeuralNetFactory::instance().getNeuralNet("promptNet", false), before);
  EXPECT_EQ(encoder->encode("").values, _framed({}));
}

// The network file replaces the identity network. Its output is checked only for its length of
// 1024 and for giving different values for two different prompts.
TEST_F(PromptEncoderTest, ThePlaceholderNetworkGivesTheSceneEmbeddingLength) {
  auto& factory = testing::configureFactory(
      {{"promptEncoder", testing::dataFile("PromptEncoder/prompt_encoder_coreml.mlmodel")}}, {},
      {{"PromptEncoder", {"promptEncoder"}}});
  auto const encoder = testing::loadPlugin<TextEncoder>("PromptEncoder");
  encoder->setNeuralNetFactory(&factory);
  encoder->setPluginParameters(PARAMETERS);
  encoder->loadResources();
  std::vector<float> const dog = encoder->encode("a dog on the beach").values;
  EXPECT_EQ(dog.size(), 1024u);
  EXPECT_NE(dog, encoder->encode("a cat in the snow").values);
}

}  // namespace prompt_encoder_test
}  // namespace qor::algorithms
