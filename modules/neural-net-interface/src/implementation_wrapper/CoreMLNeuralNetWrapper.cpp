/*
 * Runs a model through a pool of loaded instances, one per stream. Each call borrows an instance
 * from models_ through CoreMLUsedModel, which waits for a free one and gives it back on done() or
 * when it leaves scope. A call must never borrow a second instance while holding the first, or
 * with one stream it would wait for itself. The constructor compiles the model into the cache
 * under that entry's lock and loads the instances. forward wraps the input tensors as multi-arrays
 * over their own buffers and predicts, recompiling once if the compiled copy changed underneath;
 * it then converts the outputs and counts those holding NaN.
 */
#include "qor/neural_net_interface/implementation_wrapper/CoreMLNeuralNetWrapper.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "CoreMLConversions.hpp"
#include "ModelCompilation.hpp"
#include "NeuralNetInterfaceTexts.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/implementation_wrapper/CoreMLModelWrapper.hpp"
#include "qor/neural_net_interface/platform/Model.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

namespace {

// Gives empty text when the platform reported no error, so the message ends with its prefix alone.
std::string _description(const std::optional<platform::Error>& error) {
  return error ? error->localizedDescription : std::string();
}

// Keys come in the map's own iteration order, so callers sort them with _sortLayerNames before
// handing them out.
template <typename Map>
std::vector<std::string> _keys(const Map& map) {
  std::vector<std::string> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) {
    keys.push_back(entry.first);
  }
  return keys;
}

// The inverse of _tensorType. UINT8 is absent because forward picks UInt8 itself, and only for
// image pixels.
platform::MultiArrayDataType _multiArrayType(UnderlyingDataType type) {
  switch (type) {
    case UnderlyingDataType::FLOAT32:
      return platform::MultiArrayDataType::Float32;
    case UnderlyingDataType::INT32:
      return platform::MultiArrayDataType::Int32;
    default:
      throw std::runtime_error(std::string(texts::kUnsupportedDataType));
  }
}

// The shape a model declares for one of its inputs; null when it declares
// none.
std::shared_ptr<Shape> _declaredShape(const platform::FeatureDescription& input) {
  const auto& constraint = input.multiArrayConstraint;
  // A missing multi-array constraint and an empty shape both give null.
  if (!constraint || constraint->shape.empty()) return nullptr;
  const std::vector<platform::SizeRange>* sizeRanges = nullptr;
  const std::vector<std::vector<std::int64_t>>* enumeratedShapes = nullptr;
  // Size ranges are passed whenever a shape constraint exists. _coreMLShapeToShape uses them only
  // when there is one per dimension.
  if (constraint->shapeConstraint) {
    sizeRanges = &constraint->shapeConstraint->sizeRangeForDimension;
    if (!constraint->shapeConstraint->enumeratedShapes.empty()) {
      enumeratedShapes = &constraint->shapeConstraint->enumeratedShapes;
    }
  }
  return _coreMLShapeToShape(constraint->shape, sizeRanges, enumeratedShapes);
}

// A multi-array over the tensor's own buffer: no copy, the tensor must stay
// alive until the prediction has ended.
std::shared_ptr<platform::FeatureValue> _featureValue(Tensor& tensor,
                                                      platform::MultiArrayDataType type) {
  const Shape& dims = *tensor.shape();
  // Each Shape entry is widened to the 64-bit sizes the platform takes.
  const std::vector<std::int64_t> shape(dims.begin(), dims.end());
  const auto strides = platform::MultiArray::denseStrides(shape);
  std::optional<platform::Error> error;
  auto array =
      platform::MultiArray::initWithDataPointer(tensor.data(), shape, type, strides, error);
  if (!array) {
    throw std::runtime_error(std::string(texts::kUnableToCreateMultiArray) + _description(error));
  }
  return platform::FeatureValue::featureValueWithMultiArray(std::move(array));
}

}  // namespace

CoreMLNeuralNetWrapper::CoreMLNeuralNetWrapper(const std::string& modelPath, const Device& device,
                                               const ThreadConfiguration& threadConfiguration,
                                               const std::string& name)
    : NeuralNet(name), modelPath_(modelPath), device_(device) {
  // Without an instance every call would wait for one forever.
  if (threadConfiguration.numStreams == 0) {
    throw std::invalid_argument(std::string(texts::kNoStreams));
  }
  // Setup failures become runtime_errors with the wrapper prefix. An invalid_argument, such as a
  // missing file, passes through unchanged, so callers can tell bad input from failed setup.
  try {
    if (!std::filesystem::exists(modelPath)) {
      throw std::invalid_argument(std::string(texts::kModelFileNotFound) + modelPath);
    }
    // Held across compiling and loading, so that no other wrapper of a model file with the same
    // name replaces the cache entry while these instances read it.
    const auto entryLock = _lockCacheEntry(modelPath);
    std::string compiledPath = _compileModel(modelPath, false);
    try {
      createModelInstances(compiledPath, device, threadConfiguration);
    } catch (const std::runtime_error&) {
      // The cached copy may be damaged or stale: compile afresh, once.
      compiledPath = _compileModel(modelPath, true);
      // A second failure is not caught here; it ends the constructor as a prefixed runtime_error.
      createModelInstances(compiledPath, device, threadConfiguration);
    }
  } catch (const std::invalid_argument&) {
    throw;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(texts::kWrapperPrefix) + std::string(e.what()));
  }
}

CoreMLNeuralNetWrapper::~CoreMLNeuralNetWrapper() { models_.reset(); }

void CoreMLNeuralNetWrapper::createModelInstances(const std::string& compiledPath,
                                                  const Device& device,
                                                  const ThreadConfiguration& threadConfiguration) {
  // A single mutex for the whole process, so instances of all wrappers are loaded one at a time.
  static std::mutex createModelMutex;
  std::lock_guard<std::mutex> lock(createModelMutex);
  // Instance i gets index i, from 0 to numStreams - 1. Each is tried twice, and a second failure
  // propagates.
  for (unsigned i = 0; i < threadConfiguration.numStreams; ++i) {
    std::shared_ptr<CoreMLModelWrapper> instance;
    try {
      instance = std::make_shared<CoreMLModelWrapper>(compiledPath, device, i);
    } catch (const std::exception&) {
      instance = std::make_shared<CoreMLModelWrapper>(compiledPath, device, i);
    }
    models_.emplace(std::move(instance));
  }
}

InferenceEngine CoreMLNeuralNetWrapper::getInferenceEngine() const {
  return InferenceEngine::CORE_ML;
}

std::vector<std::string> CoreMLNeuralNetWrapper::getLayerNames(
    const bool& /*includeInternal*/) const {
  // Always throws, whatever the flag.
  throw std::runtime_error(std::string(texts::kGetLayerNamesNotImplemented));
}

std::vector<std::string> CoreMLNeuralNetWrapper::getInputNames() const {
  CoreMLUsedModel used(models_.waitAndPop(), models_);
  auto names = _keys(used.model()->model()->modelDescription().inputDescriptionsByName);
  // Gives the instance back before sorting, so other callers wait no longer than needed.
  used.done();
  _sortLayerNames(names);
  return names;
}

std::vector<std::string> CoreMLNeuralNetWrapper::getOutputNames() const {
  CoreMLUsedModel used(models_.waitAndPop(), models_);
  // The instance stays borrowed until the names are built and returns when used leaves scope.
  return getOutputNames(used);
}

// Takes an instance already borrowed, so forward can list the outputs without borrowing a second
// one.
std::vector<std::string> CoreMLNeuralNetWrapper::getOutputNames(
    const CoreMLUsedModel& model) const {
  auto names = _keys(model.model()->model()->modelDescription().outputDescriptionsByName);
  _sortLayerNames(names);
  return names;
}

std::shared_ptr<Shape> CoreMLNeuralNetWrapper::getInputShape() const {
  CoreMLUsedModel used(models_.waitAndPop(), models_);
  const auto& inputs = used.model()->model()->modelDescription().inputDescriptionsByName;
  // Only a model with exactly one input has an input shape; zero or several inputs throw.
  if (inputs.size() != 1) {
    throw std::runtime_error(std::string(texts::kInputShapeBadInputCount) +
                             std::to_string(inputs.size()));
  }
  auto shape = _declaredShape(inputs.begin()->second);
  if (!shape) throw std::invalid_argument(std::string(texts::kInputShapeUnknownFormat));
  return shape;
}

std::shared_ptr<Shape> CoreMLNeuralNetWrapper::getInputShapeOf(const std::string& inputName) const {
  CoreMLUsedModel used(models_.waitAndPop(), models_);
  const auto& inputs = used.model()->model()->modelDescription().inputDescriptionsByName;
  const auto input = inputs.find(inputName);
  // Returns null both for an unknown name and for an input that declares no shape, so callers
  // cannot tell these apart.
  return input == inputs.end() ? nullptr : _declaredShape(input->second);
}

std::unordered_map<std::string, std::shared_ptr<Tensor>> CoreMLNeuralNetWrapper::forward(
    const std::shared_ptr<Tensor>& input, const std::vector<std::string>& outputNames) const {
  std::string inputName;
  {
    // Borrowed only inside this block and given back before the map overload borrows again. With a
    // single stream, holding it across that call would block forever.
    CoreMLUsedModel used(models_.waitAndPop(), models_);
    const auto& inputs = used.model()->model()->modelDescription().inputDescriptionsByName;
    if (inputs.size() != 1) {
      throw std::invalid_argument(std::string(texts::kForwardBadInputCount));
    }
    inputName = inputs.begin()->first;
  }
  return forward(std::unordered_map<std::string, std::shared_ptr<Tensor>>{{inputName, input}},
                 outputNames);
}

std::unordered_map<std::string, std::shared_ptr<Tensor>> CoreMLNeuralNetWrapper::forward(
    const std::unordered_map<std::string, std::shared_ptr<Tensor>>& inputs,
    const std::vector<std::string>& outputNames) const {
  CoreMLUsedModel used(models_.waitAndPop(), models_);
  platform::Model& model = *used.model()->model();
  // Only the number of inputs is checked here; the names go on as given.
  if (model.modelDescription().inputDescriptionsByName.size() != inputs.size()) {
    throw std::invalid_argument(std::string(texts::kForwardInputCountMismatch));
  }

  // Holds every tensor handed to the model until the prediction has ended.
  std::unordered_map<std::string, std::shared_ptr<Tensor>> prepared;
  std::map<std::string, std::shared_ptr<platform::FeatureValue>> features;
  for (const auto& [name, tensor] : inputs) {
    if (!tensor) {
      throw std::invalid_argument(std::string(texts::kNullInputTensor) + name);
    }
    // An image's 8-bit pixels go to the model as they are, and the network
    // makes its floats of them: a float copy made here was 20 MB more a pass
    // for a colour image of 1280 x 1280. Images of other types go as floats.
    const bool isImage = dynamic_cast<const ImageTensor*>(tensor.get()) != nullptr;
    // With an ImageTensor, UINT8 goes as UInt8 pixels, FLOAT32 goes as it is, and any other type
    // goes as a float copy. A non-image tensor goes as it is, and _multiArrayType throws unless
    // its type is FLOAT32 or INT32.
    const bool pixels = isImage && tensor->type() == UnderlyingDataType::UINT8;
    // given refers to the map's element, which stays valid when later inserts rehash prepared. A
    // copy made by convertToFloat therefore lives until the prediction ends.
    const auto& given = prepared[name] =
        isImage && !pixels && tensor->type() != UnderlyingDataType::FLOAT32
            ? tensor->convertToFloat()
            : tensor;
    features[name] = _featureValue(
        *given, pixels ? platform::MultiArrayDataType::UInt8 : _multiArrayType(given->type()));
  }
  std::optional<platform::Error> error;
  const auto provider = platform::DictionaryFeatureProvider::initWithDictionary(features, error);
  if (!provider) {
    throw std::runtime_error(std::string(texts::kUnableToCreateFeatureProvider) +
                             _description(error));
  }
  auto result = model.predictionFromFeatures(*provider, platform::PredictionOptions{}, error);
  // Only this error code leads to a rebuild. Any other failure falls through and throws below with
  // the platform's reason.
  if (!result && error && error->code == platform::ErrorCode::ModelFileChanged) {
    // The compiled copy was damaged or rewritten after the instance read it
    // (the others keep their weights, or read it again when it holds their
    // bytes): compile the model again and run on an instance made from that.
    std::string compiledPath;
    {
      // The entry lock is held only while compiling, not while the new instance loads.
      const auto entryLock = _lockCacheEntry(modelPath_);
      compiledPath = _compileModel(modelPath_, true);
    }
    // The replacement takes the old instance's index, and the prediction is retried on it exactly
    // once.
    used.replace(
        std::make_shared<CoreMLModelWrapper>(compiledPath, device_, used.model()->index()));
    // Cleared so that a failed retry reports its own error, not the first one.
    error.reset();
    result = used.model()->model()->predictionFromFeatures(*provider, platform::PredictionOptions{},
                                                           error);
  }
  if (!result) {
    throw std::runtime_error(std::string(texts::kUnableToProcessInference) + _description(error));
  }
  auto outputs =
      _convertOutputFeatures(*result, outputNames.empty() ? getOutputNames(used) : outputNames);
  // Uses the description of the instance that actually ran, which may be the replacement.
  _countNotANumberOutputs(outputs, used.model()->model()->modelDescription());
  return outputs;
}

}  // namespace qor::neural_net_interface::implementation_wrapper
