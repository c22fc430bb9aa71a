/*
 * Converts between the library's enumerations and their names, and between element types and
 * OpenCV depths. Engines map both ways through one table, while devices, layouts and data types
 * map only to text. Name, size and OpenCV depth of a data type come from one array indexed by the
 * enum value. Each lookup into it goes through a bounds check that turns an out-of-range value
 * into "unknown", size 0 or an exception.
 */
#include <map>
#include <stdexcept>
#include <string>

#include <opencv2/core/hal/interface.h>

#include "NeuralNetInterfaceTexts.hpp"
#include "qor/neural_net_interface/Device.hpp"
#include "qor/neural_net_interface/InferenceEngine.hpp"
#include "qor/neural_net_interface/TensorLayout.hpp"
#include "qor/neural_net_interface/UnderlyingDataType.hpp"

namespace qor::neural_net_interface {

const std::map<InferenceEngine, std::string> inferenceEngineValues = {
    {InferenceEngine::INTEL, "intel"},
    {InferenceEngine::CORE_ML, "core-ml"},
    {InferenceEngine::ONNX_RUNTIME, "onnxruntime"},
};

// Throws invalid_argument, not runtime_error, for an engine absent from the table.
std::string inferenceEngineToString(InferenceEngine engine) {
  const auto found = inferenceEngineValues.find(engine);
  if (found == inferenceEngineValues.end()) {
    throw std::invalid_argument(std::string(texts::kUnknownInferenceEngine));
  }
  return found->second;
}

// A linear scan with exact, case-sensitive comparison, so "Core-ML" is refused.
InferenceEngine inferenceEngineFromString(const std::string& text) {
  for (const auto& [engine, name] : inferenceEngineValues) {
    if (name == text) {
      return engine;
    }
  }
  throw std::invalid_argument(std::string(texts::kUnknownInferenceEngineName) + text);
}

std::string to_string(Device device) {
  static const std::map<Device, std::string> names = {
      {Device::DEFAULT, "DEFAULT"},
      {Device::OPENVINO_CPU, "OPENVINO_CPU"},
      {Device::OPENVINO_GPU, "OPENVINO_GPU"},
      {Device::OPENVINO_HETERO, "OPENVINO_HETERO"},
      {Device::OPENVINO_VPU_MYRIAD, "OPENVINO_VPU_MYRIAD"},
      {Device::COREML_ALL, "COREML_ALL"},
      {Device::COREML_CPU_AND_GPU, "COREML_CPU_AND_GPU"},
      {Device::COREML_CPU_ONLY, "COREML_CPU_ONLY"},
  };
  const auto found = names.find(device);
  return found == names.end() ? "UNKNOWN_DEVICE" : found->second;
}

namespace {

struct DataTypeEntry {
  const char* name;
  std::uint64_t size;
  int cvDepth;  // -1: OpenCV matrices cannot hold the type
};

// Indexed by the UnderlyingDataType value.
constexpr DataTypeEntry _dataTypes[] = {
    {"undefined", 0, -1}, {"float32", 4, CV_32F}, {"float64", 8, CV_64F}, {"uint8", 1, CV_8U},
    {"int32", 4, CV_32S}, {"uint32", 4, -1},      {"int64", 8, -1},       {"uint64", 8, -1},
};

// Rejects negative values and values past the table's end, so no lookup indexes outside the array.
const DataTypeEntry* _entryOf(UnderlyingDataType type) {
  const auto value = static_cast<std::int32_t>(type);
  if (value < 0 || value >= static_cast<std::int32_t>(std::size(_dataTypes))) {
    return nullptr;
  }
  return &_dataTypes[value];
}

}  // namespace

std::string underlyingDataTypeToString(const UnderlyingDataType& type) {
  const auto* entry = _entryOf(type);
  return entry == nullptr ? "unknown" : entry->name;
}

std::uint64_t elementSizeOf(const UnderlyingDataType& type) {
  const auto* entry = _entryOf(type);
  return entry == nullptr ? 0 : entry->size;
}

UnderlyingDataType cvTypeToUnderlyingDataType(const int& cvType) {
  // Only the depth counts, so CV_8UC3 and CV_8UC1 both give UINT8; other depths, such as 16-bit
  // ones, throw.
  switch (CV_MAT_DEPTH(cvType)) {
    case CV_8U:
      return UnderlyingDataType::UINT8;
    case CV_32S:
      return UnderlyingDataType::INT32;
    case CV_32F:
      return UnderlyingDataType::FLOAT32;
    case CV_64F:
      return UnderlyingDataType::FLOAT64;
    default:
      throw std::runtime_error(std::string(texts::kUnsupportedOpenCvType) + std::to_string(cvType));
  }
}

int underlyingDataTypeToCvType(const UnderlyingDataType& type) {
  const auto* entry = _entryOf(type);
  // uint32, int64, uint64 and undefined carry -1 in the table and throw here.
  if (entry == nullptr || entry->cvDepth < 0) {
    throw std::runtime_error(std::string(texts::kUnsupportedUnderlyingDataType));
  }
  return entry->cvDepth;
}

int underlyingDataTypeToCvTypeWithChannels(const UnderlyingDataType& type, const int& channels) {
  // Adds (channels - 1) * 8, OpenCV's channel encoding within a type value, so CV_32F with 3
  // channels gives CV_32FC3; channels is taken as given.
  return underlyingDataTypeToCvType(type) + (channels - 1) * 8;
}

std::string tensorLayoutToString(const TensorLayout& layout) {
  // The switch has no default, so a value outside the enumeration falls through to "unknown".
  switch (layout) {
    case TensorLayout::NonAnImage:
      return "NonAnImage";
    case TensorLayout::NCHW:
      return "NCHW";
    case TensorLayout::NHWC:
      return "NHWC";
  }
  return "unknown";
}

}  // namespace qor::neural_net_interface
