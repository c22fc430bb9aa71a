#pragma once

// A tagger built into the engine that returns the fixed tag "unittest" after
// calling a replaceable process-wide callback, so that the engine's calls can
// be observed, counted or made to fail without a plug-in library or a
// network.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "qor/algorithms/tagging/Tagger.hpp"

namespace qor::tessiv::utility {

/// Name "UnitTestTagger", version 1.0. Every operation but getAnnotations
/// first calls its callback (an exception from it leaves the operation
/// without a result), then returns its fixed result: the annotation
/// "unittest" with confidence 1.0.
///
/// The callbacks are process-wide and guarded, as for
/// FeatureExtractorUnitTest.
class TaggerUnitTest : public algorithms::tagging::Tagger {
 public:
  static const std::string NAME;

  TaggerUnitTest();
  ~TaggerUnitTest() override;

  /// Hands the whole map to the callback; keeps nothing.
  void setPluginParameters(const algorithms::PluginParameters& pluginParameters) override;

  /// One result for region 1 (the whole image).
  std::vector<algorithms::tagging::LocalizedAnnotationResult> annotate(
      algorithms::misc::ImageWrapper& imageWrapper) const override;

  /// One result per descriptor result, with its index. A descriptor result
  /// without values throws std::runtime_error "TaggerUnitTest:
  /// LocalizedDescriptorResult with empty descriptor".
  std::vector<algorithms::tagging::LocalizedAnnotationResult> annotate(
      const std::vector<algorithms::fe::LocalizedDescriptorResult<float>>& descriptors,
      algorithms::misc::ImageWrapper& imageWrapper) const override;

  /// One result for region 1 whose intermediate values are 1.0, 2.0, 3.0.
  std::vector<algorithms::tagging::LocalizedIntermediateAnnotationResult> annotateIntermediate(
      algorithms::misc::ImageWrapper& imageWrapper) const override;

  /// {"unittest"}; calls no callback.
  std::set<std::string> getAnnotations() const override;

  static void setCallbackSetPluginParameters(
      std::function<void(const algorithms::PluginParameters&)> callback);
  static void setCallbackAnnotate(std::function<void()> callback);
  static void setCallbackAnnotateFromFeatures(std::function<void()> callback);
  static void setCallbackAnnotateIntermediate(std::function<void()> callback);

 private:
  static std::function<void(const algorithms::PluginParameters&)> callbackSetPluginParameters;
  static std::function<void()> callbackAnnotate;
  static std::function<void()> callbackAnnotateFromFeatures;
  static std::function<void()> callbackAnnotateIntermediate;
};

}  // namespace qor::tessiv::utility
