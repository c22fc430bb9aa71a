/*
 * A tagger named "UnitTestTagger" whose three annotation paths ignore the image and return the
 * single label "unittest" with confidence 1.0. Each path first calls its own static hook, copied
 * under the shared callback lock. getAnnotations declares that same label, so every produced
 * annotation belongs to the declared set. The descriptor path returns one result per input
 * descriptor with that descriptor's region index, and throws on an empty descriptor. Setters
 * replace a hook for all instances at once; the default hooks do nothing.
 */
#include "qor/algorithms/builtin/TaggerUnitTest.hpp"

#include <stdexcept>
#include <utility>

#include "CallbackGuard.hpp"

namespace qor::tessiv::utility {

using algorithms::tagging::AnnotationResult;
using algorithms::tagging::LocalizedAnnotationResult;
using algorithms::tagging::LocalizedIntermediateAnnotationResult;
using algorithms::tagging::LocalizedIntermediateResult;

namespace {

const char* const ANNOTATION = "unittest";

// A fresh vector is built on every call, so each result gets its own copy of the fixed annotation.
std::vector<AnnotationResult> _fixedAnnotations() { return {AnnotationResult(ANNOTATION, 1.0F)}; }

}  // namespace

const std::string TaggerUnitTest::NAME = "UnitTestTagger";

std::function<void(const algorithms::PluginParameters&)>
    TaggerUnitTest::callbackSetPluginParameters = [](const algorithms::PluginParameters&) {};
std::function<void()> TaggerUnitTest::callbackAnnotate = [] {};
std::function<void()> TaggerUnitTest::callbackAnnotateFromFeatures = [] {};
std::function<void()> TaggerUnitTest::callbackAnnotateIntermediate = [] {};

TaggerUnitTest::TaggerUnitTest() : Tagger(NAME, 1, 0) {}

TaggerUnitTest::~TaggerUnitTest() = default;

void TaggerUnitTest::setPluginParameters(const algorithms::PluginParameters& pluginParameters) {
  detail::loadCallback(callbackSetPluginParameters)(pluginParameters);
}

std::vector<LocalizedAnnotationResult> TaggerUnitTest::annotate(
    algorithms::misc::ImageWrapper& /*imageWrapper*/) const {
  detail::loadCallback(callbackAnnotate)();
  return {LocalizedAnnotationResult(1, _fixedAnnotations())};
}

std::vector<LocalizedAnnotationResult> TaggerUnitTest::annotate(
    const std::vector<algorithms::fe::LocalizedDescriptorResult<float>>& descriptors,
    algorithms::misc::ImageWrapper& /*imageWrapper*/) const {
  detail::loadCallback(callbackAnnotateFromFeatures)();
  std::vector<LocalizedAnnotationResult> results;
  // Exactly one result is produced per descriptor, so the final size is known up front.
  results.reserve(descriptors.size());
  for (const auto& descriptor : descriptors) {
    // The first empty descriptor aborts the whole call. Results for earlier descriptors are
    // discarded, and the hook has already run by then.
    if (descriptor.descriptor.values.empty()) {
      throw std::runtime_error("TaggerUnitTest: LocalizedDescriptorResult with empty descriptor");
    }
    results.emplace_back(descriptor.regionIndex, _fixedAnnotations());
  }
  return results;
}

std::vector<LocalizedIntermediateAnnotationResult> TaggerUnitTest::annotateIntermediate(
    algorithms::misc::ImageWrapper& /*imageWrapper*/) const {
  detail::loadCallback(callbackAnnotateIntermediate)();
  std::vector<LocalizedIntermediateAnnotationResult> results;
  // Pairs region 1's annotation with intermediate values 1, 2, 3 for the same region. These values
  // pass both FeatureExtractorUnitTest::continueIntermediate and descriptorsOfLength with length
  // 3.
  results.emplace_back(LocalizedAnnotationResult(1, _fixedAnnotations()),
                       LocalizedIntermediateResult(1, {1.0F, 2.0F, 3.0F}));
  return results;
}

// This must match ANNOTATION, the only label the annotate methods produce.
std::set<std::string> TaggerUnitTest::getAnnotations() const { return {ANNOTATION}; }

void TaggerUnitTest::setCallbackSetPluginParameters(
    std::function<void(const algorithms::PluginParameters&)> callback) {
  detail::storeCallback(callbackSetPluginParameters, std::move(callback));
}

void TaggerUnitTest::setCallbackAnnotate(std::function<void()> callback) {
  detail::storeCallback(callbackAnnotate, std::move(callback));
}

void TaggerUnitTest::setCallbackAnnotateFromFeatures(std::function<void()> callback) {
  detail::storeCallback(callbackAnnotateFromFeatures, std::move(callback));
}

void TaggerUnitTest::setCallbackAnnotateIntermediate(std::function<void()> callback) {
  detail::storeCallback(callbackAnnotateIntermediate, std::move(callback));
}

}  // namespace qor::tessiv::utility
