#pragma once

// Signatures quoted by the "Function not implemented" errors of operations a
// plug-in did not override. Plug-in authors search their logs for these
// exact texts, so they stay as they are.

namespace qor::algorithms::texts {

inline constexpr const char* NOT_IMPLEMENTED_PREFIX = "\n\tFunction not implemented for ";
inline constexpr const char* NOT_IMPLEMENTED_SEPARATOR = " : \t";

inline constexpr const char* SIGNATURE_SET_PLUGIN_PARAMETERS =
    "virtual void Module::setPluginParameters(const PluginParameters& pluginParameters)";
inline constexpr const char* SIGNATURE_SET_NEURAL_NET_FACTORY =
    "void Module::setNeuralNetFactory(::qor::algorithms::misc::NeuralNetFactory* "
    "neuralNetFactory)";
inline constexpr const char* SIGNATURE_ANNOTATE_FROM_DESCRIPTORS =
    "const std::vector<LocalizedAnnotationResult> Tagger::annotate(const "
    "std::vector<::qor::algorithms::fe::LocalizedDescriptorResult<float>>& const, "
    "::qor::algorithms::misc::ImageWrapper& imageWrapper) const";
inline constexpr const char* SIGNATURE_ANNOTATE_INTERMEDIATE =
    "const std::vector<::qor::algorithms::tagging::LocalizedIntermediateAnnotationResult> "
    "Tagger::annotateIntermediate(::qor::algorithms::misc::ImageWrapper&) const";
inline constexpr const char* SIGNATURE_CONTINUE_INTERMEDIATE =
    "const std::vector<LocalizedDescriptorResult<float>> FeatureExtractor::continueIntermediate("
    "const std::vector<::qor::algorithms::tagging::LocalizedIntermediateResult>&) const";

}  // namespace qor::algorithms::texts
