#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "qor/neural_net_interface/Shape.hpp"
#include "qor/neural_net_interface/Tensor.hpp"
#include "qor/neural_net_interface/platform/FeatureProvider.hpp"
#include "qor/neural_net_interface/platform/ModelDescription.hpp"

// Conversions between the network interface and the platform layer.
namespace qor::neural_net_interface::implementation_wrapper {

// Sorts layer names: two names that both start with a number (read the way
// std::stoi reads it) by that number, otherwise byte by byte. So outputs
// named 0, 1, 2 and 10 come in that order. An insertion sort, which stays
// well-defined for the odd name sets on which this comparison is not a
// strict weak order.
void _sortLayerNames(std::vector<std::string>& names);

// The Shape of a platform shape: a dimension becomes -1 when its size range
// (given one per dimension) is longer than 1, or, if enumerated shapes are
// given, when any of them has another size there.
std::shared_ptr<Shape> _coreMLShapeToShape(
    const std::vector<std::int64_t>& shape, const std::vector<platform::SizeRange>* sizeRanges,
    const std::vector<std::vector<std::int64_t>>* enumeratedShapes);

// New tensors for the outputs `outputNames` of a prediction result: a
// four-dimensional multi-array becomes an ImageTensor of layout NCHW, others
// a plain Tensor. Throws std::invalid_argument for a missing output and
// std::runtime_error for element types and feature kinds without a tensor
// form; other kinds of values are logged and left out.
std::unordered_map<std::string, std::shared_ptr<Tensor>> _convertOutputFeatures(
    const platform::FeatureProvider& result, const std::vector<std::string>& outputNames);

// Whether the model names `output` as holding no trained weights: among the
// names of its creator-defined metadata entry "untrained outputs", separated
// by ",".
bool _namedUntrained(const platform::ModelDescription& description, const std::string& output);

// Adds to the calling thread's count of takeNotANumberOutputs the float
// tensors among `outputs` that hold a NaN and that the model's description
// does not name untrained (_namedUntrained).
void _countNotANumberOutputs(
    const std::unordered_map<std::string, std::shared_ptr<Tensor>>& outputs,
    const platform::ModelDescription& description);

}  // namespace qor::neural_net_interface::implementation_wrapper
