/*
 * Groups the constants by the code that throws them: vocabulary, tensors, factory, compiled-model
 * cache and the Core ML network. Because they are inline and constexpr in a header, each has one
 * definition across every file that includes it. No text is built until one of the functions is
 * called.
 */
#pragma once

// Every text this library must say exactly, in one place. Callers compare
// some of them, so they never change. A text that ends in a value is written
// up to that value; a text with a value inside it is a function that returns
// the whole text.

#include <string>
#include <string_view>

namespace qor::neural_net_interface::texts {

// Vocabulary.
inline constexpr std::string_view kUnknownInferenceEngine =
    "neural net interface: unknown inference engine";
// Thrown by inferenceEngineFromString with the unrecognised name appended; the text above, without
// a name, is thrown by inferenceEngineToString.
inline constexpr std::string_view kUnknownInferenceEngineName =
    "neural net interface: unknown inference engine: ";
// Followed by the full OpenCV type number, channel bits included, as cvTypeToUnderlyingDataType
// appends it.
inline constexpr std::string_view kUnsupportedOpenCvType = "Unsupported OpenCV type: ";
// Thrown by Tensor::initialize, Tensor::convertToFloat and underlyingDataTypeToCvType.
inline constexpr std::string_view kUnsupportedUnderlyingDataType =
    "Unsupported underlying data type!";
// Thrown by Shape::total for any dimension of 0 or below.
inline constexpr std::string_view kDynamicShape =
    "Can not determine total number of values from a dynamically sized shape!";
// Thrown by the ImageShape constructor for a shape whose length is not 4.
inline constexpr std::string_view kImageShapeNotFourTuple = "ImageShape must be a 4-Tuple!";
// Thrown when ImageShape orders or reads dimensions for any layout other than NCHW and NHWC.
inline constexpr std::string_view kUnsupportedTensorLayout = "Unsupported tensor layout!";

// Tensors.
inline std::string unableToInitializeTensor(long long elements) {
  // Used by Tensor::initialize for a count of 0 or below, and by sizeInBytes for a negative one;
  // the count shown is the 32-bit total after narrowing.
  return "Unable to initialize tensor with " + std::to_string(elements) + " elements!";
}
// Thrown by Tensor::flattenAsFloat for any type other than FLOAT32; convertToFloat accepts the
// other types.
inline constexpr std::string_view kUnderlyingTypeMustBeFloat = "Underlying type must be float!";
// The three slice texts come from Tensor::slice: no index given, more indices than the dimensions
// minus one, and an index outside its dimension.
inline constexpr std::string_view kNoSliceIndex = "No slice index was provided!";
inline constexpr std::string_view kTooManySliceIndices = "Too many slice indices!";
inline constexpr std::string_view kSliceIndexOutOfBounds = "Slice index out of bounds!";
// Thrown by the ImageTensor constructor for an empty list, before type and dimension agreement are
// checked.
inline constexpr std::string_view kNoImages = "Number of images must not be zero!";
inline constexpr std::string_view kImageTypesDiffer =
    "Input image types do not match! All images in a batch must have the same type!";
inline constexpr std::string_view kImageShapesDiffer =
    "Input image shapes do not match! All images in a batch must have the same dimensions!";
// Thrown by ImageTensor::shape when the tensor's shape carries no layout.
inline constexpr std::string_view kMissingLayout = "Shape is missing tensor layout information!";
inline constexpr std::string_view kCannotConvertToImages = "Cannot convert tensor to images!";
// Both are thrown while ImageTensor::toCvMat copies a tensor slice into a matrix.
inline constexpr std::string_view kMatNotContinuous = "cv::Mat is not continuous!";
inline constexpr std::string_view kMatByteMismatch = "cv::Mat number of byte mismatch!";

// Factory.
inline constexpr std::string_view kDefinitionPathNotEmpty =
    "neural_net_interface: CoreML: parameter definitionFilePath should be empty. Provide .mlmodel "
    "file in modelFilePath";
// The two not-available texts are thrown by createNeuralNet for the engines that
// isAvailableInferenceEngine reports as false.
inline constexpr std::string_view kOnnxRuntimeNotAvailable =
    "neural_net_interface: ONNX Runtime neural net not available (check build config)";
inline constexpr std::string_view kIntelNotAvailable =
    "neural_net_interface: intel inference engine not available (check build config)";
// Thrown only for an engine value outside the named enumerators, after each switch has passed.
inline constexpr std::string_view kEngineNotImplemented =
    "neural_net_interface: given inference engine not implemented";
inline constexpr std::string_view kIsAvailableNotImplemented =
    "neural_net_interface: isAvailableInferenceEngine: given inference engine not implemented";

// Compiled-model cache.
inline constexpr std::string_view kCacheFolderName = "qor_neural_net_interface";
inline constexpr std::string_view kCompiledExtension = ".mlmodelc";
inline std::string unableToCreateCacheFolder(std::string_view folder, std::string_view reason) {
  return "neural_net_interface: CoreML: unable to create directory for compiled models: " +
         std::string(folder) + ": " + std::string(reason);
}
inline constexpr std::string_view kNoHomeDirectory = "no home directory for the cache";
inline constexpr std::string_view kUnableToCompile = "Unable to compile model on the device";
inline constexpr std::string_view kUnableToCompileWithReason =
    "Unable to compile model on the device: ";
inline std::string modelPathNamesNoFile(std::string_view modelPath) {
  return "Unable to compile model on the device: the model path names no file: " +
         std::string(modelPath);
}
inline std::string modelChangedWhileCompiled(std::string_view modelPath) {
  return "Unable to compile model on the device: the model file changed while it was compiled: " +
         std::string(modelPath);
}

// Core ML network.
inline constexpr std::string_view kModelFileNotFound =
    "neural_net_interface: CoreML: model file not found: ";
inline constexpr std::string_view kNoStreams =
    "neural_net_interface: CoreML: number of streams must be at least 1";
inline constexpr std::string_view kWrapperPrefix = "CoreMLNeuralNetWrapper: ";
inline std::string deviceNotSupported(std::string_view device) {
  return "neural_net_interface: CoreML: Given device (" + std::string(device) + ") not supported!";
}
inline constexpr std::string_view kUnableToCreateModel = "Unable to create model";
inline constexpr std::string_view kUnableToCreateModelWithReason = "Unable to create model: ";
inline constexpr std::string_view kGetLayerNamesNotImplemented =
    "neural_net_interface: CoreML: getLayerNames: not implemented";
// Ends with "got ", so the count that was found is appended.
inline constexpr std::string_view kInputShapeBadInputCount =
    "neural_net_interface: CoreML: getInputShape: bad number of input layers in network. expected "
    "1, got ";
inline constexpr std::string_view kInputShapeUnknownFormat =
    "neural_net_interface: CoreML: getInputShape: input constraints are given in unknown format";
inline constexpr std::string_view kForwardBadInputCount =
    "neural_net_interface: CoreML: bad number of input layers in network. Expected 1.";
inline constexpr std::string_view kForwardInputCountMismatch =
    "neural_net_interface: CoreML: number of input layers in network not matching number of "
    "inputs!";
inline constexpr std::string_view kNullInputTensor =
    "neural_net_interface: CoreML: input tensor is null: ";
inline constexpr std::string_view kUnsupportedDataType = "Unsupported data type!";
inline constexpr std::string_view kUnableToCreateMultiArray = "Unable to create multiarray: ";
inline constexpr std::string_view kUnableToCreateFeatureProvider =
    "Unable to create MLFeatureProvider: ";
inline constexpr std::string_view kUnableToProcessInference = "Unable to process inference: ";
inline constexpr std::string_view kOutputLayerNotFound =
    "neural_net_interface: CoreML: forward: output layer not found: ";
inline constexpr std::string_view kStringOutputNotImplemented =
    "_convertOutputFeatures - MLFeatureType.string not implemented, yet!";
inline constexpr std::string_view kDictionaryOutputNotImplemented =
    "_convertOutputFeatures - MLFeatureType.dictionary not implemented, yet!";
// The creator-defined metadata entry in which a model file names its
// outputs without trained weights (written by tools/make_test_models.py and
// tools/real-networks).
inline constexpr std::string_view kUntrainedOutputsKey = "untrained outputs";
// Takes the feature type as a number, printed in decimal by std::to_string.
inline std::string featureTypeNotSupported(long type) {
  return "feature value type not supported: " + std::to_string(type);
}

}  // namespace qor::neural_net_interface::texts
