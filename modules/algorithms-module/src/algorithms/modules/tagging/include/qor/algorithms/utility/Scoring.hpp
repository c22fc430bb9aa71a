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

/// The confidence of a score that reached its threshold (score >=
/// threshold): 0.75 at the threshold rising linearly to 0.99 at a score of 1
/// (scores above 1 count as 1), as 0.75 + (0.99 - 0.75) (min(score, 1) -
/// threshold) / (1 - threshold) in one fused multiply-add, so that the ends
/// are exactly the floats 0.75 and 0.99; 0.99 for a threshold within 1e-7 of
/// 1 or above it.
float confidenceAboveThreshold(float score, float threshold);

}  // namespace qor::algorithms::utility
