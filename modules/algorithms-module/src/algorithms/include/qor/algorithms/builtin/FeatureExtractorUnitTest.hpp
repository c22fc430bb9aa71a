#pragma once

// A feature extractor built into the engine that returns fixed descriptors
// after calling a replaceable process-wide callback, so that the engine's
// calls can be observed, counted or made to fail without a plug-in library
// or a network.

#include <functional>
#include <string>
#include <vector>

#include "qor/algorithms/fe/FeatureExtractor.hpp"

namespace qor::tessiv::utility {

/// Name "UnitTestExtractor", version 1.0. Every operation first calls its
/// callback (an exception from it leaves the operation without a result),
/// then returns its fixed result.
///
/// The callbacks are process-wide and guarded by one lock, so a setter may
/// run while operations run; an operation calls the callback it found when it
/// started. The operations may run on several threads at once and then call
/// the same callback concurrently (outside the lock). A callback set to an
/// empty std::function makes its operation throw std::bad_function_call.
class FeatureExtractorUnitTest : public algorithms::fe::FeatureExtractor {
 public:
  static const std::string NAME;

  FeatureExtractorUnitTest();
  ~FeatureExtractorUnitTest() override;

  /// Hands the whole map to the callback; keeps nothing.
  void setPluginParameters(const algorithms::PluginParameters& pluginParameters) override;

  /// One descriptor for region 1 (the whole image): 1.0, 2.0, 3.0. The image
  /// is not read.
  std::vector<algorithms::fe::LocalizedDescriptorResult<float>> compute(
      algorithms::misc::ImageWrapper& imageWrapper) const override;

  /// One descriptor per intermediate result with values, in order: its index
  /// and a copy of its values. Results without values are left out.
  std::vector<algorithms::fe::LocalizedDescriptorResult<float>> continueIntermediate(
      const std::vector<algorithms::tagging::LocalizedIntermediateResult>& intermediateResults)
      const override;

  static void setCallbackSetPluginParameters(
      std::function<void(const algorithms::PluginParameters&)> callback);
  static void setCallbackCompute(std::function<void()> callback);
  static void setCallbackContinueIntermediate(std::function<void()> callback);

 private:
  static std::function<void(const algorithms::PluginParameters&)> callbackSetPluginParameters;
  static std::function<void()> callbackCompute;
  static std::function<void()> callbackContinueIntermediate;
};

}  // namespace qor::tessiv::utility
