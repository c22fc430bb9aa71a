/*
 * Tests NeuralNetFactory, a process-wide instance that makes networks from named
 * NeuralNetworkParameters, keeps each network it makes and hands out handles to it. The fixture
 * resets the instance and installs three parameter sets before each test, then resets it again
 * afterwards, so no test sees another test's networks or maps. The tests cover making a network
 * once and reusing it, creation on demand in getNeuralNet, and the error texts for unknown names
 * and unavailable engines. They also cover makeNeuralNets with threads, reset, the assignment and
 * task lookups, and refusal of unset optional parameters by field name.
 */
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"

#ifndef QOR_TEST_MODELS
#error "QOR_TEST_MODELS must name the folder of the generated test models"
#endif

namespace qor::algorithms::misc {
namespace {

using neural_net_interface::InferenceEngine;

const std::string MODEL = std::string(QOR_TEST_MODELS) + "/factory_identity_coreml.mlmodel";

NeuralNetworkParameters _parameters(InferenceEngine engine, const std::string& modelFile) {
  // Only the engine and model file vary. Every optional field is left as boost::none, which
  // UnsetOptionalValuesAreRefusedByName relies on.
  return NeuralNetworkParameters(engine, "", modelFile, ResizeMethod::SQUASH, ColorSpace::RGB, 1, 1,
                                 boost::none, boost::none, boost::none, boost::none, boost::none,
                                 boost::none, boost::none, boost::none, boost::none, boost::none);
}

std::string _errorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    // Catches std::exception in general, because the errors checked come both from the factory and
    // from neural_net_interface.
    return error.what();
  }
  return "(nothing thrown)";
}

// The factory is process-wide; every test leaves it empty.
class NeuralNetFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes before setParameterMap so that nothing from an earlier test remains alongside
    // the new map.
    factory.reset();
    // "first" and "second" use the same Core ML model. "intel" is expected to fail because that
    // engine is unavailable in the test build.
    factory.setParameterMap({{"first", _parameters(InferenceEngine::CORE_ML, MODEL)},
                             {"second", _parameters(InferenceEngine::CORE_ML, MODEL)},
                             {"intel", _parameters(InferenceEngine::INTEL, MODEL)}});
  }
  void TearDown() override { factory.reset(); }

  // Every fixture refers to the same single instance, which is why SetUp and TearDown must both
  // reset it.
  NeuralNetFactory& factory = NeuralNetFactory::instance();
};

TEST_F(NeuralNetFactoryTest, MakesEachNetworkOnceAndHandsOutTheKeptOne) {
  factory.makeNeuralNet("first", NeuralNetFactory::DEFAULT_LIBS_PATH);
  const auto kept = factory.getNeuralNet("first", false);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->getName(), "first");

  // A kept network is not made again, even when its settings could no
  // longer make it.
  factory.setParameterMap({{"first", _parameters(InferenceEngine::CORE_ML, "/no/model")}});
  EXPECT_NO_THROW(factory.makeNeuralNet("first", ""));
  EXPECT_EQ(factory.getNeuralNet("first", false), kept);
}

TEST_F(NeuralNetFactoryTest, GetNeuralNetCreatesOnlyWhenAsked) {
  // With false, getNeuralNet only looks up and throws for a network not yet made. With true it
  // makes the network and keeps it.
  EXPECT_EQ(_errorText([&] { factory.getNeuralNet("second", false); }),
            "NeuralNetFactory - Neural net second not found!");
  const auto made = factory.getNeuralNet("second", true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(factory.getNeuralNet("second", false), made);
}

TEST_F(NeuralNetFactoryTest, CreationErrorsPassUnchangedAndKeepNothing) {
  // The engine's own error comes through unchanged, and the failed network is not kept, so the
  // later lookup reports it as not found.
  EXPECT_EQ(_errorText([&] { factory.makeNeuralNet("intel", ""); }),
            "neural_net_interface: intel inference engine not available (check build config)");
  EXPECT_EQ(_errorText([&] { factory.makeNeuralNet("unknown", ""); }),
            "NeuralNetFactory - Neural net parameter for 'unknown' not found!");
  EXPECT_EQ(_errorText([&] { factory.getNeuralNet("intel", false); }),
            "NeuralNetFactory - Neural net intel not found!");
}

TEST_F(NeuralNetFactoryTest, MakeNeuralNetsKeepsTheGoodOnesThenThrows) {
  EXPECT_EQ(_errorText([&] {
              // Five threads share three names. The valid names are still made, and the error for
              // "unknown" is rethrown once the work ends.
              factory.makeNeuralNets({"first", "unknown", "second"}, 5, "");
            }),
            "NeuralNetFactory - Neural net parameter for 'unknown' not found!");
  // One thread stops at the unknown name; the others finish the list.
  EXPECT_NE(factory.getNeuralNet("first", false), nullptr);
  EXPECT_NE(factory.getNeuralNet("second", false), nullptr);
}

TEST_F(NeuralNetFactoryTest, MakeNeuralNetsWithoutThreadsMakesNothing) {
  // With zero threads no name is processed, so "unknown" raises nothing and "first" is never made.
  EXPECT_NO_THROW(factory.makeNeuralNets({"first", "unknown"}, 0, ""));
  EXPECT_THROW(factory.getNeuralNet("first", false), std::runtime_error);
}

TEST_F(NeuralNetFactoryTest, ResetForgetsNetworksAndSettings) {
  factory.makeNeuralNet("first", "");
  const auto held = factory.getNeuralNet("first", false);
  // Reset clears both the kept networks and the parameter map, so making "first" afterwards fails
  // for lack of parameters.
  factory.reset();
  EXPECT_EQ(_errorText([&] { factory.makeNeuralNet("first", ""); }),
            "NeuralNetFactory - Neural net parameter for 'first' not found!");
  EXPECT_EQ(held->getName(), "first");  // a holder keeps its network alive
}

TEST_F(NeuralNetFactoryTest, LookupsOfMissingEntriesNameThem) {
  // Assignments map an element to a set of network names. Tasks map an (element, task) pair to one
  // network name.
  factory.setAssignmentMap({{"SceneTagger", {"first"}}});
  factory.setTasksMap({{{"SceneTagger", "tagging"}, "first"}});
  EXPECT_EQ(factory.getNeuralNetForTask("SceneTagger", "tagging"), "first");
  EXPECT_TRUE(factory.hasNeuralNetForTask("SceneTagger", "tagging"));
  // hasNeuralNetForTask returns false for a missing pair, while getNeuralNetForTask throws for it.
  EXPECT_FALSE(factory.hasNeuralNetForTask("SceneTagger", "features"));
  EXPECT_EQ(factory.getAssignedNeuralNets("SceneTagger"), std::set<std::string>{"first"});

  const struct {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { factory.getNeuralNetForTask("SceneTagger", "features"); },
       "NeuralNetFactory - Neural net for element SceneTagger and task features not found!"},
      {[&] { factory.getAssignedNeuralNets("FaceTagger"); },
       "NeuralNetFactory - Neural net assignment for FaceTagger not found!"},
      {[&] { factory.getNeuralNetworkParameters("missing"); },
       "NeuralNetFactory - Neural network parameters for neural net 'missing' not found!"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(_errorText(testCase.call), testCase.expected);
  }
}

TEST(NeuralNetworkParametersTest, UnsetOptionalValuesAreRefusedByName) {
  // Built by _parameters, so every optional value is unset.
  const NeuralNetworkParameters parameters = _parameters(InferenceEngine::CORE_ML, MODEL);
  EXPECT_FALSE(parameters.hasImageWidth());
  const struct {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { parameters.getImageWidth(); }, "NeuralNetworkParameters - 'imageWidth' not set!"},
      {[&] { parameters.getImageHeight(); }, "NeuralNetworkParameters - 'imageHeight' not set!"},
      {[&] { parameters.getBatchSize(); }, "NeuralNetworkParameters - 'batchSize' not set!"},
      {[&] { parameters.getLabelFile(); }, "NeuralNetworkParameters - 'labelFile' not set!"},
      {[&] { parameters.getFeatureSizeBeforePca(); },
       "NeuralNetworkParameters - 'featureSizeBeforePca' not set!"},
      {[&] { parameters.getLayerUsedByFeatureExtractor(); },
       "NeuralNetworkParameters - 'layerUsedByFeatureExtractor' not set!"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(_errorText(testCase.call), testCase.expected);
  }
}

}  // namespace
}  // namespace qor::algorithms::misc
