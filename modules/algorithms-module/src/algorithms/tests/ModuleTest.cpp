/*
 * Checks what the plug-in base classes Module, Tagger and FeatureExtractor do when a plug-in
 * leaves an operation to them, and checks copies of LocalizedIntermediateAnnotationResult.
 * MinimalTagger and MinimalExtractor override only what their bases require, so every other call
 * reaches a base default that throws a std::runtime_error. That error names the plug-in and the
 * operation, and _messageOf captures its text for exact comparison. setPluginParameters is shown
 * to react only when the map holds an entry under the module's own name.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qor/algorithms/Module.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"

namespace qor::algorithms {
namespace {

// Overrides only what a tagger must, keeping every default.
class MinimalTagger : public tagging::Tagger {
 public:
  MinimalTagger() : Tagger("MinimalTagger", 1, 0) {}
  using Tagger::annotate;
  void setPluginParameters(const PluginParameters& /*parameters*/) override {}
  std::vector<tagging::LocalizedAnnotationResult> annotate(
      misc::ImageWrapper& /*imageWrapper*/) const override {
    return {};
  }
  std::set<std::string> getAnnotations() const override { return {}; }
};

class MinimalExtractor : public fe::FeatureExtractor {
 public:
  MinimalExtractor() : FeatureExtractor("MinimalExtractor", 1, 0) {}
  void setPluginParameters(const PluginParameters& /*parameters*/) override {}
  std::vector<fe::LocalizedDescriptorResult<float>> compute(
      misc::ImageWrapper& /*imageWrapper*/) const override {
    return {};
  }
};

std::string _messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  // Reached only if the call returns. Exceptions that are not runtime_errors propagate and fail
  // the test.
  return "(nothing thrown)";
}

TEST(ModuleTest, SetPluginParametersIgnoresMapsWithoutOwnEntry) {
  Module module("WholeImageSegmenter", 1, 0);
  // An empty map and a map keyed only by another plug-in's name are both ignored without error.
  EXPECT_NO_THROW(module.setPluginParameters({}));
  EXPECT_NO_THROW(module.setPluginParameters({{"OtherPlugin", {{"key", "value"}}}}));
}

TEST(ModuleTest, SetPluginParametersRefusesOwnEntryEvenWhenEmpty) {
  Module module("WholeImageSegmenter", 1, 0);
  EXPECT_EQ(_messageOf([&] {
              // An entry under the module's own name reaches the throwing default even when it
              // holds no settings.
              module.setPluginParameters({{"WholeImageSegmenter", {}}});
            }),
            "\n\tFunction not implemented for WholeImageSegmenter : \tvirtual void "
            "Module::setPluginParameters(const PluginParameters& pluginParameters)");
}

// Operations a plug-in did not override name the plug-in and the operation,
// exactly as plug-in authors find them in the logs.
TEST(ModuleTest, DefaultOperationsThrowTheirTexts) {
  Module module("Plain", 1, 0);
  MinimalTagger tagger;
  MinimalExtractor extractor;
  const cv::Mat pixels(8, 8, CV_8UC3, cv::Scalar::all(0));
  // The operations below take an ImageWrapper, so an accepted 8x8 three-channel image is wrapped
  // once and shared by the cases.
  misc::ImageWrapper image(pixels);

  const struct {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { module.setNeuralNetFactory(nullptr); },
       "\n\tFunction not implemented for Plain : \tvoid "
       "Module::setNeuralNetFactory(::qor::algorithms::misc::NeuralNetFactory* "
       "neuralNetFactory)"},
      {[&] { tagger.setNeuralNetFactory(nullptr); },
       "\n\tFunction not implemented for MinimalTagger : \tvoid "
       "Module::setNeuralNetFactory(::qor::algorithms::misc::NeuralNetFactory* "
       "neuralNetFactory)"},
      {[&] { tagger.annotate(std::vector<fe::LocalizedDescriptorResult<float>>{}, image); },
       "\n\tFunction not implemented for MinimalTagger : \tconst "
       "std::vector<LocalizedAnnotationResult> Tagger::annotate(const "
       "std::vector<::qor::algorithms::fe::LocalizedDescriptorResult<float>>& const, "
       "::qor::algorithms::misc::ImageWrapper& imageWrapper) const"},
      {[&] { tagger.annotateIntermediate(image); },
       "\n\tFunction not implemented for MinimalTagger : \tconst "
       "std::vector<::qor::algorithms::tagging::LocalizedIntermediateAnnotationResult> "
       "Tagger::annotateIntermediate(::qor::algorithms::misc::ImageWrapper&) const"},
      {[&] { extractor.continueIntermediate({}); },
       "\n\tFunction not implemented for MinimalExtractor : \tconst "
       "std::vector<LocalizedDescriptorResult<float>> "
       "FeatureExtractor::continueIntermediate(const "
       "std::vector<::qor::algorithms::tagging::LocalizedIntermediateResult>&) const"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(_messageOf(testCase.call), testCase.expected);
  }
  // Unlike the operations above, the default loadResources returns without throwing.
  EXPECT_NO_THROW(module.loadResources());
}

TEST(ModuleTest, IntermediateAnnotationResultCopiesBothParts) {
  const tagging::LocalizedIntermediateAnnotationResult original(
      tagging::LocalizedAnnotationResult(7, {tagging::AnnotationResult("sky", 0.5F)}),
      tagging::LocalizedIntermediateResult(8, {1.0F, 2.0F}));
  // The copy must not share storage with the original: changing the copy's annotation name and
  // first value leaves the original unchanged.
  tagging::LocalizedIntermediateAnnotationResult copy = original;
  copy.annotationResult.annotations[0].name = "changed";
  copy.intermediateResult.values[0] = 9.0F;
  EXPECT_EQ(original.annotationResult.annotations[0].name, "sky");
  EXPECT_EQ(original.intermediateResult.values[0], 1.0F);
  EXPECT_EQ(copy.annotationResult.regionIndex, 7);
  EXPECT_EQ(copy.intermediateResult.regionIndex, 8);

  // Empty annotation and value vectors must stay empty after copying.
  const tagging::LocalizedIntermediateAnnotationResult empty(
      tagging::LocalizedAnnotationResult(1, {}), tagging::LocalizedIntermediateResult(1, {}));
  const tagging::LocalizedIntermediateAnnotationResult emptyCopy = empty;
  EXPECT_TRUE(emptyCopy.annotationResult.annotations.empty());
  EXPECT_TRUE(emptyCopy.intermediateResult.values.empty());
}

}  // namespace
}  // namespace qor::algorithms
