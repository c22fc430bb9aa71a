#pragma once

// Every text this library must say exactly, in one place. Callers compare
// some of them, so they never change.

namespace qor::neural_net_interface::texts {

// Vocabulary.
inline constexpr const char* kUnknownInferenceEngine =
    "neural net interface: unknown inference engine";
inline constexpr const char* kUnknownInferenceEngineName =
    "neural net interface: unknown inference engine: ";
inline constexpr const char* kUnsupportedOpenCvType = "Unsupported OpenCV type: ";
inline constexpr const char* kUnsupportedUnderlyingDataType = "Unsupported underlying data type!";
inline constexpr const char* kDynamicShape =
    "Can not determine total number of values from a dynamically sized shape!";
inline constexpr const char* kImageShapeNotFourTuple = "ImageShape must be a 4-Tuple!";
inline constexpr const char* kUnsupportedTensorLayout = "Unsupported tensor layout!";

// Tensors.
inline constexpr const char* kUnableToInitializeTensor = "Unable to initialize tensor with ";
inline constexpr const char* kUnableToInitializeTensorEnd = " elements!";
inline constexpr const char* kUnderlyingTypeMustBeFloat = "Underlying type must be float!";
inline constexpr const char* kNoSliceIndex = "No slice index was provided!";
inline constexpr const char* kTooManySliceIndices = "Too many slice indices!";
inline constexpr const char* kSliceIndexOutOfBounds = "Slice index out of bounds!";
inline constexpr const char* kNoImages = "Number of images must not be zero!";
inline constexpr const char* kImageTypesDiffer =
    "Input image types do not match! All images in a batch must have the same type!";
inline constexpr const char* kImageShapesDiffer =
    "Input image shapes do not match! All images in a batch must have the same dimensions!";
inline constexpr const char* kMissingLayout = "Shape is missing tensor layout information!";
inline constexpr const char* kCannotConvertToImages = "Cannot convert tensor to images!";
inline constexpr const char* kMatNotContinuous = "cv::Mat is not continuous!";
inline constexpr const char* kMatByteMismatch = "cv::Mat number of byte mismatch!";

// Factory.
inline constexpr const char* kDefinitionPathNotEmpty =
    "neural_net_interface: CoreML: parameter definitionFilePath should be empty. Provide .mlmodel "
    "file in modelFilePath";
inline constexpr const char* kOnnxRuntimeNotAvailable =
    "neural_net_interface: ONNX Runtime neural net not available (check build config)";
inline constexpr const char* kIntelNotAvailable =
    "neural_net_interface: intel inference engine not available (check build config)";
inline constexpr const char* kEngineNotImplemented =
    "neural_net_interface: given inference engine not implemented";
inline constexpr const char* kIsAvailableNotImplemented =
    "neural_net_interface: isAvailableInferenceEngine: given inference engine not implemented";

// Compiled-model cache.
inline constexpr const char* kCacheFolderName = "qor_neural_net_interface";
inline constexpr const char* kCompiledExtension = ".mlmodelc";
inline constexpr const char* kUnableToCreateCacheFolder =
    "neural_net_interface: CoreML: unable to create directory for compiled models: ";
inline constexpr const char* kUnableToCompile = "Unable to compile model on the device";
inline constexpr const char* kUnableToCompileWithReason = "Unable to compile model on the device: ";

// Core ML network.
inline constexpr const char* kModelFileNotFound =
    "neural_net_interface: CoreML: model file not found: ";
inline constexpr const char* kNoStreams =
    "neural_net_interface: CoreML: number of streams must be at least 1";
inline constexpr const char* kWrapperPrefix = "CoreMLNeuralNetWrapper: ";
inline constexpr const char* kDeviceNotSupported = "neural_net_interface: CoreML: Given device (";
inline constexpr const char* kDeviceNotSupportedEnd = ") not supported!";
inline constexpr const char* kUnableToCreateModel = "Unable to create model";
inline constexpr const char* kUnableToCreateModelWithReason = "Unable to create model: ";
inline constexpr const char* kGetLayerNamesNotImplemented =
    "neural_net_interface: CoreML: getLayerNames: not implemented";
inline constexpr const char* kInputShapeBadInputCount =
    "neural_net_interface: CoreML: getInputShape: bad number of input layers in network. expected "
    "1, got ";
inline constexpr const char* kInputShapeUnknownFormat =
    "neural_net_interface: CoreML: getInputShape: input constraints are given in unknown format";
inline constexpr const char* kForwardBadInputCount =
    "neural_net_interface: CoreML: bad number of input layers in network. Expected 1.";
inline constexpr const char* kForwardInputCountMismatch =
    "neural_net_interface: CoreML: number of input layers in network not matching number of "
    "inputs!";
inline constexpr const char* kNullInputTensor =
    "neural_net_interface: CoreML: input tensor is null: ";
inline constexpr const char* kUnsupportedDataType = "Unsupported data type!";
inline constexpr const char* kUnableToCreateMultiArray = "Unable to create multiarray: ";
inline constexpr const char* kUnableToCreateFeatureProvider =
    "Unable to create MLFeatureProvider: ";
inline constexpr const char* kUnableToProcessInference = "Unable to process inference: ";
inline constexpr const char* kOutputLayerNotFound =
    "neural_net_interface: CoreML: forward: output layer not found: ";
inline constexpr const char* kStringOutputNotImplemented =
    "_convertOutputFeatures - MLFeatureType.string not implemented, yet!";
inline constexpr const char* kDictionaryOutputNotImplemented =
    "_convertOutputFeatures - MLFeatureType.dictionary not implemented, yet!";
inline constexpr const char* kFeatureTypeNotSupportedFormat =
    "feature value type not supported: %ld";

}  // namespace qor::neural_net_interface::texts
