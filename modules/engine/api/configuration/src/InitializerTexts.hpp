/*
 * Fixed message texts and small builders that assemble the messages of the settings transfer, the
 * network step and the XML configuration checks. A text with at most one value, placed at its end,
 * is an inline constexpr string_view, and the caller appends the value. A text with a value inside
 * it, or with two values, is an inline function that concatenates std::string pieces around the
 * given views or std::to_string results. Because everything is inline, several translation units
 * can include the header. networkFailed wraps another text with the network's name, which is how
 * Values::fail in NeuralNetSettings reports errors such as an unknown element or a missing field.
 */
#pragma once

// Every text the settings transfers answer with, word for word (spelling
// included: peers and logs match on them). A text that ends in a value is
// written here up to that value; a text with a value inside it is a function
// that returns the whole text. "\n" ends a text only where it stands here.

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::tessiv::utility::texts {

// clang-format off
inline constexpr std::string_view kInvalidUsername             = "ApiInitializer contains invalid database username [A-Za-z0-9].";
// The bracketed [A-Za-z0-9] is literal text in the message; nothing here checks characters against
// it.
inline constexpr std::string_view kInvalidPassword             = "ApiInitializer contains invalid database password [A-Za-z0-9].";
// Texts that end in ": " keep the space before the value. For example, kInvalidSegmenter followed
// by "Blur" reads "ApiInitializer contains invalid segmenter [A-Za-z0-9]: Blur".
inline constexpr std::string_view kInvalidSegmenter            = "ApiInitializer contains invalid segmenter [A-Za-z0-9]: ";
inline constexpr std::string_view kInvalidFeatureType          = "ApiInitializer contains invalid feature types [A-Za-z0-9]: ";
inline constexpr std::string_view kInvalidTextEncoder          = "ApiInitializer contains invalid textencoder types [A-Za-z0-9]: ";
inline constexpr std::string_view kInvalidAutomatedTagger      = "ApiInitializer contains invalid automated tagger [A-Za-z0-9]: ";
inline constexpr std::string_view kInvalidRecommendationTagger = "ApiInitializer contains invalid recommendation tagger [A-Za-z0-9]: ";
// The three plug-in parameter texts end in a colon with no space, so an appended value follows it
// directly, as in "...unknown plugin:Blur".
inline constexpr std::string_view kParameterUnknownPlugin      = "Configuration contains plugin parameter with unknown plugin:";
inline constexpr std::string_view kParameterEmptyName          = "Configuration contains plugin parameter with empty parameter name:";
inline constexpr std::string_view kParameterEmptyValue         = "Configuration contains plugin parameter with empty parameter value:";
inline constexpr std::string_view kInvalidDistanceMeasure      = "ApiInitializer contains invalid distance measure [A-Za-z0-9].";
// The three distance-assignment texts are whole sentences and take no value.
inline constexpr std::string_view kMeasureUndefined            = "ApiInitializer contains invalid distance measure assignments. Its not allowed to add an undefined distance measure.";
inline constexpr std::string_view kMeasureMissing              = "ApiInitializer contains invalid distance measure assignments. Make sure there is an assignment for every single feature extractor.";
inline constexpr std::string_view kMeasureFeatureUndefined     = "ApiInitializer contains invalid distance measure assignments. Its not allowed to add an assignment for an undefined feature type.";
inline constexpr std::string_view kEncoderFeatureUndefined     = "ApiInitializer contains invalid extractor textencoder assignments. Its not allowed to add an assignment for an undefined feature type.";
inline constexpr std::string_view kEncoderUndefined            = "ApiInitializer contains invalid extractor textencoder assignments. Its not allowed to add an undefined textencoder.";
// Ends in ": " so that a path can follow, as in "...Given thresholds file not found:
// thresholds.xml".
inline constexpr std::string_view kThresholdsFileMissing       = "ApiInitializer contains invalid feature thresholds file assignment. Given thresholds file not found: ";
inline constexpr std::string_view kInvalidMapperType           = "ApiInitializer contains invalid bitcode mapper type [A-Za-z0-9].";
inline constexpr std::string_view kInvalidCodeMeasure          = "ApiInitializer contains invalid bitcode distance measure [A-Za-z0-9].";
inline constexpr std::string_view kMapperUndefined             = "ApiInitializer contains invalid bitcode distance measure assignments. Its not allowed to add an undefined bitcode mapper type.";
inline constexpr std::string_view kCodeMeasureUndefined        = "ApiInitializer contains invalid bitcode distance measure assignments. Its not allowed to add an undefined bitcode distance measure.";
inline constexpr std::string_view kMapperFeatureUndefined      = "ApiInitializer contains invalid bitcode distance measure assignments. Tried to assign mapper to undefined feature type.";
inline constexpr std::string_view kFeatureTaggerFeature        = "ApiInitializer contains an invalid feature tagger assignment. Its not allowed to add an undefined feature type.";
inline constexpr std::string_view kFeatureTaggerTagger         = "ApiInitializer contains an invalid feature tagger assignment. Its not allowed to add an undefined automated tagger type.";
inline constexpr std::string_view kTaggerFeatureTagger         = "ApiInitializer contains an invalid tagger feature assignment. Its not allowed to add an undefined automated tagger type.";
inline constexpr std::string_view kTaggerFeatureFeature        = "ApiInitializer contains an invalid tagger feature assignment. Its not allowed to add an undefined feature type.";
inline constexpr std::string_view kUnknownInferenceEngine      = "Configuration contains unknown inference engine";
inline constexpr std::string_view kInvalidPluginPath           = "ApiInitializer contains invalid plugin path.";
// In the source the bracket ends with an escaped backslash, so the text itself holds one backslash
// before "]".
inline constexpr std::string_view kInvalidLogfileName          = "ApiInitializer contains invalid logfile name [A-Za-z0-9.-_:/~&\\].";

// The network step: plain runtime errors, each naming its network (see
// networkFailed below) ...
inline constexpr std::string_view kBadBatchSize                = "IBatch size has to be > 0!";
// Used as the detail for networkFailed by _positive in NeuralNetSettings. A
// feature_size_before_pca of "0" for sceneEmbeddingExtractor gives "ConfigurationInitializer -
// sceneEmbeddingExtractor: Feature size before PCA has to be > 0!".
inline constexpr std::string_view kBadSizeBeforePca            = "Feature size before PCA has to be > 0!";
inline constexpr std::string_view kBadSizeAfterPca             = "Feature size after PCA has to be > 0!";
// ... and TessivException 100 for its assignments and tasks.
inline constexpr std::string_view kTaskUnknownNetwork          = "Configuration contains neural net task with unknown neural net:";

// The XML configuration file: its reading and validation ...
inline constexpr std::string_view kNoSchemaParser              = "ConfigurationInitializer: Unable to create a parser for the scheme.\n";
// Like both parser texts, it ends in "\n" and takes no value.
inline constexpr std::string_view kNoValidationContext         = "ConfigurationInitializer: Unable to create a validation context for the scheme.\n";
// ... and the checks across its sections.
inline constexpr std::string_view kDistanceMissing             = "Configuration 'distance assignment': missing distance assignment\n";
// The XML counterpart of kThresholdsFileMissing. Its wording differs ("does not exist" against
// "not found"), so the two cannot be matched as one text.
inline constexpr std::string_view kXmlThresholdsFileMissing    = "Configuration contains invalid feature thresholds file assignment. Given thresholds file does not exist: ";
inline constexpr std::string_view kParameterWithoutName        = "Configuration contains plugin parameter without parameter:";
// The duplicated name follows the colon directly.
inline constexpr std::string_view kParameterDuplicate          = "Configuration contains plugin parameter with duplicates for:";
// The three texts of the neural net assignment section end in ": ", followed by the unknown name
// or the repeated combination.
inline constexpr std::string_view kNetworkPlugin               = "Configuration 'neural net assignment': no specified tagger, feature extractor or segmenter: ";
inline constexpr std::string_view kNetworkUnknown              = "Configuration 'neural net assignment': no specified neural net: ";
inline constexpr std::string_view kNetworkTaskTwice            = "Configuration 'neural net assignment': Combination of neural net and task assigned twice to the same module: ";
// The unknown plug-in text is that of the settings record's transfer above:
// kParameterUnknownPlugin.
// clang-format on

// The settings record's transfer.
inline std::string invalidPort(std::uint32_t lowest, std::uint32_t highest) {
  // The range is joined by "-", so invalidPort(1024, 49151) gives "ApiInitializer contains invalid
  // database tcp port [1024-49151].".
  return "ApiInitializer contains invalid database tcp port [" + std::to_string(lowest) + "-" +
         std::to_string(highest) + "].";
}
inline std::string invalidC(std::uint32_t lowest, std::uint32_t highest) {
  // Unlike invalidPort, the range is joined by "...", so invalidC(1, 100) gives "...invalid C
  // parameter [1...100].".
  return "ApiInitializer contains invalid C parameter [" + std::to_string(lowest) + "..." +
         std::to_string(highest) + "].";
}
// Uses the same "..." range form as invalidC.
inline std::string invalidQ(std::uint32_t lowest, std::uint32_t highest) {
  return "ApiInitializer contains invalid Q parameter [" + std::to_string(lowest) + "..." +
         std::to_string(highest) + "].";
}
inline std::string thresholdsFeatureUnknown(std::string_view feature) {
  // The feature name sits mid-sentence between single spaces, and the text ends with a period.
  return "ApiInitializer contains invalid feature thresholds file assignment. Given feature type " +
         std::string(feature) + " is unknown.";
}
inline std::string tagReSortUnknown(std::string_view feature) {
  // Says "tag retrieval re-sort", whereas reSortFeatureUnknown and reSortTargetUnknown say
  // "feature re-sort".
  return "ApiInitializer contains invalid tag retrieval re-sort assignment. Given feature type " +
         std::string(feature) + " is unknown.";
}
inline std::string reSortFeatureUnknown(std::string_view feature) {
  return "ApiInitializer contains invalid feature re-sort assignment. Given feature type " +
         std::string(feature) + " is unknown.";
}
inline std::string reSortTargetUnknown(std::string_view feature) {
  // Differs from reSortFeatureUnknown only in "Given re-sort feature type".
  return "ApiInitializer contains invalid feature re-sort assignment. Given re-sort feature type " +
         std::string(feature) + " is unknown.";
}
inline std::string mapperUnassigned(std::string_view mapper) {
  // Ends with no period, unlike the other settings-transfer texts.
  return "Configuration contains bitcode mapper type " + std::string(mapper) +
         " that has not been assigned";
}
// Shared with the XML file's checks.
inline std::string twoWayFeature(std::string_view feature) {
  // No space follows the colon, so twoWayFeature("color") gives "Configuration 'tagger feature
  // assignment': two way assignment for feature:color\n".
  return "Configuration 'tagger feature assignment': two way assignment for feature:" +
         std::string(feature) + "\n";
}
inline std::string twoWayTagger(std::string_view tagger) {
  return "Configuration 'tagger feature assignment': two way assignment for tagger:" +
         std::string(tagger) + "\n";
}

// The network step. `detail` is one of the texts above or below.
inline std::string networkFailed(std::string_view network, std::string_view detail) {
  // For example, networkFailed("faceDetector", requiredField("num_threads")) gives
  // "ConfigurationInitializer - faceDetector: Required field 'num_threads' not set!".
  return "ConfigurationInitializer - " + std::string(network) + ": " + std::string(detail);
}
inline std::string unsupportedResize(std::string_view method) {
  // NeuralNetSettings passes the lower-cased word, so a configured "Bilinear" shows up as
  // 'bilinear'.
  return "Unsupported resize method '" + std::string(method) + "'!";
}
inline std::string unsupportedColorSpace(std::string_view space) {
  return "Unsupported color space '" + std::string(space) + "'";
}
inline std::string labelFileMissing(std::string_view path) {
  // Reaches the caller wrapped by networkFailed, whereas parameterFileMissing, modelFileMissing
  // and pcaFileMissing are thrown as they are.
  return "Label file does not exist: '" + std::string(path) + "'";
}
inline std::string unknownElement(std::string_view element) {
  // Receives the key after NeuralNetSettings has lower-cased it.
  return "Unknown element '" + std::string(element) + "'";
}
inline std::string requiredField(std::string_view field) {
  return "Required field '" + std::string(field) + "' not set!";
}
inline std::string parameterFileMissing(std::string_view network, std::string_view path) {
  // Carries its own "ConfigurationInitializer - " prefix and the network name, because the
  // parameter_file handler throws it without networkFailed. modelFileMissing is built the same
  // way.
  return "ConfigurationInitializer - Parameter file for neural_net '" + std::string(network) +
         "' does not exist: '" + std::string(path) + "'";
}
inline std::string modelFileMissing(std::string_view network, std::string_view path) {
  return "ConfigurationInitializer - Model file for neural_net '" + std::string(network) +
         "' does not exist: '" + std::string(path) + "'";
}
inline std::string pcaFileMissing(std::string_view path) {
  // Names only the path and not the network, although it too is thrown without networkFailed.
  return "ConfigurationInitializer - PCA file does not exist: '" + std::string(path) + "'";
}
inline std::string assignmentPluginUnknown(std::string_view plugin) {
  // The plug-in name is quoted in single quotes, and no space follows the period.
  return "ApiInitializer contains an invalid neural net assignment for '" + std::string(plugin) +
         "'.Its not allowed to add an undefined tagger/feature type.";
}
inline std::string assignmentNetworkUnknown(std::string_view plugin, std::string_view network) {
  // The network name reported is the one listed under the plug-in that has no parameters entry.
  return "ApiInitializer contains an invalid neural net assignment for '" + std::string(plugin) +
         "' and neural net '" + std::string(network) +
         "'. It's not allowed to add an undefined neural net name.";
}
inline std::string taskUnassigned(std::string_view element) {
  // Receives the first member of a task key in transferNeuralNetSettings.
  return "Configuration contains neural net task for element " + std::string(element) +
         " that has no neural net assignment";
}

// The XML configuration file's reading and validation.
inline std::string unableToOpen(std::string_view path) {
  // The path stands between "file " and ".\n", and the other two file texts are built the same
  // way.
  return "ConfigurationInitializer: Unable to open file " + std::string(path) + ".\n";
}
inline std::string schemaNotValid(std::string_view path) {
  return "ConfigurationInitializer: Scheme of " + std::string(path) + " is not valid.\n";
}
inline std::string fileDoesNotValidate(std::string_view path) {
  return "ConfigurationInitializer: File " + std::string(path) + " does not validate.\n";
}
// An element the reader needs but the file leaves out or empty
// (plugin_path, shared_libraries_path, log_file, inference_engine).
inline std::string elementMissing(std::string_view element) {
  return "Configuration element '" + std::string(element) + "' missing";
}

// The XML file's checks across its sections, each of one name.
inline std::string distanceFeatureUnknown(std::string_view name) {
  return "Configuration 'distance assignment': no specified feature module: " + std::string(name) +
         "\n";
}
inline std::string distanceMeasureUnknown(std::string_view name) {
  return "Configuration 'distance assignment': no specified distance module: " + std::string(name) +
         "\n";
}
inline std::string distanceTwice(std::string_view feature) {
  // No space follows the colon, the same as in bitcodeTwice.
  return "Configuration 'distance assignment': assigned feature type a second time:" +
         std::string(feature) + "\n";
}
inline std::string xmlThresholdsFeatureUnknown(std::string_view feature) {
  // Reads "Given feature" where thresholdsFeatureUnknown reads "Given feature type", and starts
  // with "Configuration" instead of "ApiInitializer".
  return "Configuration contains invalid feature thresholds file assignment. Given feature " +
         std::string(feature) + " is unknown.";
}
inline std::string xmlReSortFeatureUnknown(std::string_view feature) {
  // Both XML re-sort texts say "tag retrieval re-sort", including the one for the re-sort target.
  return "Configuration contains invalid tag retrieval re-sort assignment. Given feature " +
         std::string(feature) + " is unknown.";
}
inline std::string xmlReSortTargetUnknown(std::string_view feature) {
  return "Configuration contains invalid tag retrieval re-sort assignment. Given re-sort feature " +
         std::string(feature) + " is unknown.";
}
inline std::string bitcodeFeatureUnknown(std::string_view name) {
  // The three bitcode texts name the feature module, the mapper and the distance function in turn,
  // each followed by ": ", the name and "\n".
  return "Configuration 'bitcode mapper assignment': no specified feature module: " +
         std::string(name) + "\n";
}
inline std::string bitcodeMapperUnknown(std::string_view name) {
  return "Configuration 'bitcode mapper assignment': no specified bitcode mapper: " +
         std::string(name) + "\n";
}
inline std::string bitcodeMeasureUnknown(std::string_view name) {
  return "Configuration 'bitcode mapper assignment': no specified distance function: " +
         std::string(name) + "\n";
}
inline std::string bitcodeTwice(std::string_view feature) {
  return "Configuration 'bitcode mapper assignment': assigned feature type a second time:" +
         std::string(feature) + "\n";
}
inline std::string featureTaggerFeatureUnknown(std::string_view name) {
  // 'feature tagger assignment' and 'tagger feature assignment' are different sections, so for
  // each direction its own pair of texts names the section.
  return "Configuration 'feature tagger assignment': no specified feature module: " +
         std::string(name) + "\n";
}
inline std::string featureTaggerTaggerUnknown(std::string_view name) {
  return "Configuration 'feature tagger assignment': no specified automated tagger: " +
         std::string(name) + "\n";
}
inline std::string taggerFeatureTaggerUnknown(std::string_view name) {
  return "Configuration 'tagger feature assignment': no specified automated tagger: " +
         std::string(name) + "\n";
}
inline std::string taggerFeatureFeatureUnknown(std::string_view name) {
  return "Configuration 'tagger feature assignment': no specified feature module: " +
         std::string(name) + "\n";
}

}  // namespace qor::tessiv::utility::texts
