#pragma once

// Every text the settings transfers answer with, word for word (spelling
// included: peers and logs match on them). A text followed by a value is
// written here up to that value; "\n" ends a text only where it stands here.

namespace qor::tessiv::utility::texts {

// clang-format off
inline constexpr char kInvalidPortStart[]            = "ApiInitializer contains invalid database tcp port [";
inline constexpr char kInvalidUsername[]             = "ApiInitializer contains invalid database username [A-Za-z0-9].";
inline constexpr char kInvalidPassword[]             = "ApiInitializer contains invalid database password [A-Za-z0-9].";
inline constexpr char kInvalidSegmenter[]            = "ApiInitializer contains invalid segmenter [A-Za-z0-9]: ";
inline constexpr char kInvalidFeatureType[]          = "ApiInitializer contains invalid feature types [A-Za-z0-9]: ";
inline constexpr char kInvalidTextEncoder[]          = "ApiInitializer contains invalid textencoder types [A-Za-z0-9]: ";
inline constexpr char kInvalidAutomatedTagger[]      = "ApiInitializer contains invalid automated tagger [A-Za-z0-9]: ";
inline constexpr char kInvalidRecommendationTagger[] = "ApiInitializer contains invalid recommendation tagger [A-Za-z0-9]: ";
inline constexpr char kParameterUnknownPlugin[]      = "Configuration contains plugin parameter with unknown plugin:";
inline constexpr char kParameterEmptyName[]          = "Configuration contains plugin parameter with empty parameter name:";
inline constexpr char kParameterEmptyValue[]         = "Configuration contains plugin parameter with empty parameter value:";
inline constexpr char kInvalidDistanceMeasure[]      = "ApiInitializer contains invalid distance measure [A-Za-z0-9].";
inline constexpr char kMeasureUndefined[]            = "ApiInitializer contains invalid distance measure assignments. Its not allowed to add an undefined distance measure.";
inline constexpr char kMeasureMissing[]              = "ApiInitializer contains invalid distance measure assignments. Make sure there is an assignment for every single feature extractor.";
inline constexpr char kMeasureFeatureUndefined[]     = "ApiInitializer contains invalid distance measure assignments. Its not allowed to add an assignment for an undefined feature type.";
inline constexpr char kEncoderFeatureUndefined[]     = "ApiInitializer contains invalid extractor textencoder assignments. Its not allowed to add an assignment for an undefined feature type.";
inline constexpr char kEncoderUndefined[]            = "ApiInitializer contains invalid extractor textencoder assignments. Its not allowed to add an undefined textencoder.";
inline constexpr char kThresholdsFeatureStart[]      = "ApiInitializer contains invalid feature thresholds file assignment. Given feature type ";
inline constexpr char kIsUnknown[]                   = " is unknown.";
inline constexpr char kThresholdsFileMissing[]       = "ApiInitializer contains invalid feature thresholds file assignment. Given thresholds file not found: ";
inline constexpr char kTagReSortStart[]              = "ApiInitializer contains invalid tag retrieval re-sort assignment. Given feature type ";
inline constexpr char kReSortFeatureStart[]          = "ApiInitializer contains invalid feature re-sort assignment. Given feature type ";
inline constexpr char kReSortTargetStart[]           = "ApiInitializer contains invalid feature re-sort assignment. Given re-sort feature type ";
inline constexpr char kInvalidMapperType[]           = "ApiInitializer contains invalid bitcode mapper type [A-Za-z0-9].";
inline constexpr char kInvalidCodeMeasure[]          = "ApiInitializer contains invalid bitcode distance measure [A-Za-z0-9].";
inline constexpr char kMapperUndefined[]             = "ApiInitializer contains invalid bitcode distance measure assignments. Its not allowed to add an undefined bitcode mapper type.";
inline constexpr char kCodeMeasureUndefined[]        = "ApiInitializer contains invalid bitcode distance measure assignments. Its not allowed to add an undefined bitcode distance measure.";
inline constexpr char kInvalidCStart[]               = "ApiInitializer contains invalid C parameter [";
inline constexpr char kInvalidQStart[]               = "ApiInitializer contains invalid Q parameter [";
inline constexpr char kMapperFeatureUndefined[]      = "ApiInitializer contains invalid bitcode distance measure assignments. Tried to assign mapper to undefined feature type.";
inline constexpr char kMapperUnassignedStart[]       = "Configuration contains bitcode mapper type ";
inline constexpr char kMapperUnassignedEnd[]         = " that has not been assigned";
inline constexpr char kFeatureTaggerFeature[]        = "ApiInitializer contains an invalid feature tagger assignment. Its not allowed to add an undefined feature type.";
inline constexpr char kFeatureTaggerTagger[]         = "ApiInitializer contains an invalid feature tagger assignment. Its not allowed to add an undefined automated tagger type.";
inline constexpr char kTaggerFeatureTagger[]         = "ApiInitializer contains an invalid tagger feature assignment. Its not allowed to add an undefined automated tagger type.";
inline constexpr char kTaggerFeatureFeature[]        = "ApiInitializer contains an invalid tagger feature assignment. Its not allowed to add an undefined feature type.";
inline constexpr char kTwoWayFeature[]               = "Configuration 'tagger feature assignment': two way assignment for feature:";
inline constexpr char kTwoWayTagger[]                = "Configuration 'tagger feature assignment': two way assignment for tagger:";
inline constexpr char kUnknownInferenceEngine[]      = "Configuration contains unknown inference engine";
inline constexpr char kInvalidPluginPath[]           = "ApiInitializer contains invalid plugin path.";
inline constexpr char kInvalidLogfileName[]          = "ApiInitializer contains invalid logfile name [A-Za-z0-9.-_:/~&\\].";

// The network step: plain runtime errors behind this prefix ...
inline constexpr char kNetworkPrefix[]               = "ConfigurationInitializer - ";
inline constexpr char kParameterFileStart[]          = "Parameter file for neural_net '";
inline constexpr char kModelFileStart[]              = "Model file for neural_net '";
inline constexpr char kDoesNotExist[]                = "' does not exist: '";
inline constexpr char kUnsupportedResize[]           = ": Unsupported resize method '";
inline constexpr char kUnsupportedColorSpace[]       = ": Unsupported color space '";
inline constexpr char kBadBatchSize[]                = ": IBatch size has to be > 0!";
inline constexpr char kBadSizeBeforePca[]            = ": Feature size before PCA has to be > 0!";
inline constexpr char kBadSizeAfterPca[]             = ": Feature size after PCA has to be > 0!";
inline constexpr char kLabelFileMissing[]            = ": Label file does not exist: '";
inline constexpr char kPcaFileMissing[]              = "PCA file does not exist: '";
inline constexpr char kUnknownElement[]              = ": Unknown element '";
inline constexpr char kRequiredFieldStart[]          = ": Required field '";
inline constexpr char kRequiredFieldEnd[]            = "' not set!";
// ... and TessivException 100 for its assignments and tasks.
inline constexpr char kAssignmentStart[]             = "ApiInitializer contains an invalid neural net assignment for '";
inline constexpr char kAssignmentPluginEnd[]         = "'.Its not allowed to add an undefined tagger/feature type.";
inline constexpr char kAssignmentNetwork[]           = "' and neural net '";
inline constexpr char kAssignmentNetworkEnd[]        = "'. It's not allowed to add an undefined neural net name.";
inline constexpr char kTaskUnknownNetwork[]          = "Configuration contains neural net task with unknown neural net:";
inline constexpr char kTaskUnassignedStart[]         = "Configuration contains neural net task for element ";
inline constexpr char kTaskUnassignedEnd[]           = " that has no neural net assignment";

// The XML configuration file: its reading and validation, each followed by
// the path and kFileEnd ...
inline constexpr char kUnableToOpen[]                = "ConfigurationInitializer: Unable to open file ";
inline constexpr char kNoSchemaParser[]              = "ConfigurationInitializer: Unable to create a parser for the scheme.\n";
inline constexpr char kSchemaOf[]                    = "ConfigurationInitializer: Scheme of ";
inline constexpr char kSchemaNotValidEnd[]           = " is not valid.\n";
inline constexpr char kNoValidationContext[]         = "ConfigurationInitializer: Unable to create a validation context for the scheme.\n";
inline constexpr char kFileStart[]                   = "ConfigurationInitializer: File ";
inline constexpr char kDoesNotValidateEnd[]          = " does not validate.\n";
inline constexpr char kFileEnd[]                     = ".\n";
// ... the checks across its sections, each followed by the value and, where
// it stands here, kLineEnd ...
inline constexpr char kLineEnd[]                     = "\n";
inline constexpr char kDistanceFeature[]             = "Configuration 'distance assignment': no specified feature module: ";
inline constexpr char kDistanceMeasure[]             = "Configuration 'distance assignment': no specified distance module: ";
inline constexpr char kDistanceTwice[]               = "Configuration 'distance assignment': assigned feature type a second time:";
inline constexpr char kDistanceMissing[]             = "Configuration 'distance assignment': missing distance assignment\n";
inline constexpr char kXmlThresholdsFeatureStart[]   = "Configuration contains invalid feature thresholds file assignment. Given feature ";
inline constexpr char kXmlThresholdsFileMissing[]    = "Configuration contains invalid feature thresholds file assignment. Given thresholds file does not exist: ";
inline constexpr char kXmlReSortFeatureStart[]       = "Configuration contains invalid tag retrieval re-sort assignment. Given feature ";
inline constexpr char kXmlReSortTargetStart[]        = "Configuration contains invalid tag retrieval re-sort assignment. Given re-sort feature ";
inline constexpr char kBitcodeFeature[]              = "Configuration 'bitcode mapper assignment': no specified feature module: ";
inline constexpr char kBitcodeMapper[]               = "Configuration 'bitcode mapper assignment': no specified bitcode mapper: ";
inline constexpr char kBitcodeMeasure[]              = "Configuration 'bitcode mapper assignment': no specified distance function: ";
inline constexpr char kBitcodeTwice[]                = "Configuration 'bitcode mapper assignment': assigned feature type a second time:";
inline constexpr char kFeatureTaggerFeatureXml[]     = "Configuration 'feature tagger assignment': no specified feature module: ";
inline constexpr char kFeatureTaggerTaggerXml[]      = "Configuration 'feature tagger assignment': no specified automated tagger: ";
inline constexpr char kTaggerFeatureTaggerXml[]      = "Configuration 'tagger feature assignment': no specified automated tagger: ";
inline constexpr char kTaggerFeatureFeatureXml[]     = "Configuration 'tagger feature assignment': no specified feature module: ";
inline constexpr char kParameterWithoutName[]        = "Configuration contains plugin parameter without parameter:";
inline constexpr char kParameterDuplicate[]          = "Configuration contains plugin parameter with duplicates for:";
inline constexpr char kNetworkPlugin[]               = "Configuration 'neural net assignment': no specified tagger, feature extractor or segmenter: ";
inline constexpr char kNetworkUnknown[]              = "Configuration 'neural net assignment': no specified neural net: ";
inline constexpr char kNetworkTaskTwice[]            = "Configuration 'neural net assignment': Combination of neural net and task assigned twice to the same module: ";
// ... and an element the reader needs but the file leaves out or empty
// (plugin_path, shared_libraries_path, log_file, inference_engine).
inline constexpr char kElementStart[]                = "Configuration element '";
inline constexpr char kElementMissingEnd[]           = "' missing";
// The thresholds, re-sort, two-way and unknown plug-in texts are those of
// the settings record's transfer above: kIsUnknown, kTwoWayFeature,
// kTwoWayTagger, kParameterUnknownPlugin.
// clang-format on

}  // namespace qor::tessiv::utility::texts
