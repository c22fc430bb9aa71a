#pragma once

// Measurements turned into confidences. Pure functions in single precision.

#include <utility>
#include <vector>

namespace qor::algorithms::utility {

/// `value` mapped linearly from [inMin, inMax] to [outMin, outMax]; below
/// inMin outMin, above inMax outMax; (outMin + outMax) / 2 when inMin equals
/// inMax.
float scaleValue(float const& value, float const& inMin, float const& inMax, float const& outMin,
                 float const& outMax);

/// Appends at most one score. Nothing when `value` lies outside [minValue,
/// maxValue] or within [lowBound, highBound]. Below lowBound: (lowIndex,
/// minConfidence + t (maxConfidence - minConfidence)) with t = 1 - (value -
/// minValue) / (lowBound - minValue); above highBound: (highIndex, the same)
/// with t = (value - highBound) / (maxValue - highBound). So the far ends of
/// the range score maxConfidence.
void assignIndexFromBounds(float const& value, float const& lowBound, float const& highBound,
                           float const& minValue, float const& maxValue,
                           unsigned int const& lowIndex, unsigned int const& highIndex,
                           std::vector<std::pair<unsigned int, float>>& scores,
                           float const& minConfidence, float const& maxConfidence);

}  // namespace qor::algorithms::utility
