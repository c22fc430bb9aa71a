/*
 * A feature extractor registered as "UnitTestExtractor" whose operations return fixed or
 * pass-through descriptors, each after first calling a process-wide std::function hook. Tests
 * install hooks through the setters. Each operation copies its hook under the shared callback lock
 * and calls the copy, so a hook can count calls, throw or inspect parameters while other threads
 * run operations. The hooks are static and default to no-ops, so a hook set by one test applies to
 * every instance until it is replaced.
 */
#include "qor/algorithms/builtin/FeatureExtractorUnitTest.hpp"

#include <utility>

#include "CallbackGuard.hpp"

namespace qor::tessiv::utility {

using algorithms::fe::Descriptor;
using algorithms::fe::LocalizedDescriptorResult;

const std::string FeatureExtractorUnitTest::NAME = "UnitTestExtractor";

std::function<void(const algorithms::PluginParameters&)>
    FeatureExtractorUnitTest::callbackSetPluginParameters =
        [](const algorithms::PluginParameters&) {};
std::function<void()> FeatureExtractorUnitTest::callbackCompute = [] {};
std::function<void()> FeatureExtractorUnitTest::callbackContinueIntermediate = [] {};

FeatureExtractorUnitTest::FeatureExtractorUnitTest() : FeatureExtractor(NAME, 1, 0) {}

FeatureExtractorUnitTest::~FeatureExtractorUnitTest() = default;

void FeatureExtractorUnitTest::setPluginParameters(
    const algorithms::PluginParameters& pluginParameters) {
  detail::loadCallback(callbackSetPluginParameters)(pluginParameters);
}

std::vector<LocalizedDescriptorResult<float>> FeatureExtractorUnitTest::compute(
    algorithms::misc::ImageWrapper& /*imageWrapper*/) const {
  detail::loadCallback(callbackCompute)();
  // Always one descriptor, for region 1 with values 1, 2, 3, whatever the image.
  return {LocalizedDescriptorResult<float>(1, Descriptor<float>({1.0F, 2.0F, 3.0F}))};
}

std::vector<LocalizedDescriptorResult<float>> FeatureExtractorUnitTest::continueIntermediate(
    const std::vector<algorithms::tagging::LocalizedIntermediateResult>& intermediateResults)
    const {
  detail::loadCallback(callbackContinueIntermediate)();
  std::vector<LocalizedDescriptorResult<float>> results;
  for (const auto& intermediate : intermediateResults) {
    // Unlike descriptorsOfLength, any non-empty value vector is accepted whatever its length.
    // Empty ones are dropped, so the result can be shorter than the input.
    if (!intermediate.values.empty()) {
      results.emplace_back(intermediate.regionIndex, Descriptor<float>(intermediate.values));
    }
  }
  return results;
}

void FeatureExtractorUnitTest::setCallbackSetPluginParameters(
    std::function<void(const algorithms::PluginParameters&)> callback) {
  detail::storeCallback(callbackSetPluginParameters, std::move(callback));
}

void FeatureExtractorUnitTest::setCallbackCompute(std::function<void()> callback) {
  detail::storeCallback(callbackCompute, std::move(callback));
}

void FeatureExtractorUnitTest::setCallbackContinueIntermediate(std::function<void()> callback) {
  detail::storeCallback(callbackContinueIntermediate, std::move(callback));
}

}  // namespace qor::tessiv::utility
