#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <vector>

#include "qor/neural_net_interface/Export.hpp"

namespace qor::neural_net_interface {

// The dimensions of a tensor, outermost first. A vector of signed sizes, built
// and changed with every vector operation; a dimension of zero or less (the
// networks use -1) marks a size that is not fixed. A tensor holds either a
// Shape or an ImageShape behind one pointer and tells them apart at run time.
class QOR_NEURAL_NET_INTERFACE_API Shape : public std::vector<int> {
 public:
  Shape() = default;
  Shape(std::initializer_list<int> dims) : std::vector<int>(dims) {}
  Shape(const std::vector<int>& dims) : std::vector<int>(dims) {}
  template <typename Iterator>
  Shape(Iterator first, Iterator last) : std::vector<int>(first, last) {}
  virtual ~Shape();

  Shape(const Shape&) = default;
  Shape(Shape&&) = default;
  Shape& operator=(const Shape&) = default;
  Shape& operator=(Shape&&) = default;

  // The number of elements: the product of all dimensions, 1 without any.
  // Throws std::runtime_error when a dimension is zero or less. Counts beyond
  // the 32-bit range are not supported.
  virtual std::int32_t total() const;

  // Whether the shape has no dimensions.
  virtual bool empty() const;
};

// Writes the dimensions joined by "x", " = " and their product, which is
// formed without the check of total(): (1, -1, 4) prints "1x-1x4 = -4". The
// numbers are plain decimals whatever locale the stream has.
QOR_NEURAL_NET_INTERFACE_API std::ostream& operator<<(std::ostream& stream, const Shape& shape);

}  // namespace qor::neural_net_interface
