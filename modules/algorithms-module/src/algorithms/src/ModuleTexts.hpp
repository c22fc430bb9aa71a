#pragma once

// Signatures quoted by the "Function not implemented" errors of operations a
// plug-in did not override. Plug-in authors search their logs for these
// exact texts, so they stay as they are.

#include <string>
#include <string_view>

namespace qor::algorithms::texts {

// Each signature is a whole literal, so its data() ends in a NUL.
inline constexpr std::string_view kSetPluginParametersSignature =
    "virtual void Module::setPluginParameters(const PluginParameters& pluginParameters)";
inline constexpr std::string_view kSetNeuralNetFactorySignature =
    "void Module::setNeuralNetFactory(::qor::algorithms::misc::NeuralNetFactory* "
    "neuralNetFactory)";
inline constexpr std::string_view kAnnotateFromDescriptorsSignature =
    "const std::vector<LocalizedAnnotationResult> Tagger::annotate(const "
    "std::vector<::qor::algorithms::fe::LocalizedDescriptorResult<float>>& const, "
    "::qor::algorithms::misc::ImageWrapper& imageWrapper) const";
inline constexpr std::string_view kAnnotateIntermediateSignature =
    "const std::vector<::qor::algorithms::tagging::LocalizedIntermediateAnnotationResult> "
    "Tagger::annotateIntermediate(::qor::algorithms::misc::ImageWrapper&) const";
inline constexpr std::string_view kContinueIntermediateSignature =
    "const std::vector<LocalizedDescriptorResult<float>> FeatureExtractor::continueIntermediate("
    "const std::vector<::qor::algorithms::tagging::LocalizedIntermediateResult>&) const";

inline std::string notImplemented(std::string_view module, std::string_view signature) {
  return "\n\tFunction not implemented for " + std::string(module) + " : \t" +
         std::string(signature);
}

}  // namespace qor::algorithms::texts
