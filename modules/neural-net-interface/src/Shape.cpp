#include "qor/neural_net_interface/Shape.hpp"

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

#include "NeuralNetInterfaceTexts.hpp"

namespace qor::neural_net_interface {

Shape::~Shape() = default;

std::int32_t Shape::total() const {
  // Formed in 64 bits and narrowed, so that an out-of-range count wraps
  // instead of overflowing.
  std::int64_t product = 1;
  for (const int dim : *this) {
    if (dim <= 0) {
      throw std::runtime_error(std::string(texts::kDynamicShape));
    }
    product *= dim;
  }
  return static_cast<std::int32_t>(product);
}

bool Shape::empty() const { return std::vector<int>::empty(); }

// The numbers go through std::to_string, so that a stream whose locale groups
// digits still gets plain decimals.
std::ostream& operator<<(std::ostream& stream, const Shape& shape) {
  std::string text;
  std::int64_t product = 1;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) {
      text += "x";
    }
    text += std::to_string(shape[i]);
    product *= shape[i];
  }
  return stream << text << " = " << std::to_string(static_cast<std::int32_t>(product));
}

}  // namespace qor::neural_net_interface
