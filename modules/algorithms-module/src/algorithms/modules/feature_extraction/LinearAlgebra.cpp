#include "qor/algorithms/la/LinearAlgebra.hpp"

#include <cmath>

namespace qor::algorithms::la {

namespace {

// Divides by `norm` when it is above 0 (false for NaN) and returns it.
float _scaleBy(std::vector<float>& values, float norm) {
  if (norm > 0.0f) {
    for (float& value : values) value /= norm;
  }
  return norm;
}

}  // namespace

float normalizeL1(std::vector<float>& values) {
  float sum = 0.0f;
  for (float const value : values) sum += std::fabs(value);
  return _scaleBy(values, sum);
}

float normalizeL2(std::vector<float>& values) {
  float sum = 0.0f;
  for (float const value : values) sum += value * value;
  return _scaleBy(values, std::sqrt(sum));
}

float dot(std::vector<float> const& a, std::vector<float> const& b) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

}  // namespace qor::algorithms::la
