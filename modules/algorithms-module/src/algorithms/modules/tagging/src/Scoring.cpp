/*
 * Maps raw scores linearly onto confidence ranges, using separate functions for clamped rescaling,
 * for scoring values outside a band, and for confidence above a threshold.
 */
#include "qor/algorithms/utility/Scoring.hpp"

#include <algorithm>
#include <cmath>

namespace qor::algorithms::utility {

// Values outside [inMin, inMax] clamp to the output ends. For example, 0.5 in [0, 1] maps to 15 in
// [10, 20]. Equal bounds give the output midpoint.
float scaleValue(float const& value, float const& inMin, float const& inMax, float const& outMin,
                 float const& outMax) {
  if (value < inMin) return outMin;
  if (value > inMax) return outMax;
  if (inMin == inMax) return (outMin + outMax) * 0.5f;
  return outMin + (value - inMin) * (outMax - outMin) / (inMax - inMin);
}

// Adds nothing for values outside [minValue, maxValue] or inside [lowBound, highBound]. Otherwise
// t runs from 0 at the nearer bound to 1 at the far limit and sets the confidence.
void assignIndexFromBounds(float const& value, float const& lowBound, float const& highBound,
                           float const& minValue, float const& maxValue,
                           unsigned int const& lowIndex, unsigned int const& highIndex,
                           std::vector<std::pair<unsigned int, float>>& scores,
                           float const& minConfidence, float const& maxConfidence) {
  if (value < minValue || value > maxValue) return;
  float t = 0.0f;
  unsigned int index = 0;
  if (value < lowBound) {
    t = 1.0f - (value - minValue) / (lowBound - minValue);
    index = lowIndex;
  } else if (value > highBound) {
    t = (value - highBound) / (maxValue - highBound);
    index = highIndex;
  } else {
    return;
  }
  scores.emplace_back(index, std::fma(t, maxConfidence - minConfidence, minConfidence));
}

// Maps a score between threshold and 1 linearly onto 0.75..0.99. For example, threshold 0.5 and
// score 0.75 give 0.5·0.24 + 0.75 = 0.87. Scores above 1 count as 1. A threshold within 1e-7 of 1
// leaves no room, so it returns 0.99.
float confidenceAboveThreshold(float score, float threshold) {
  constexpr float LOW = 0.75f;
  constexpr float HIGH = 0.99f;
  // Exact: both floats lie in one binade.
  constexpr float RANGE = HIGH - LOW;
  float const room = 1.0f - threshold;
  if (room <= 1e-7f) return HIGH;
  return std::fmaf((std::min(score, 1.0f) - threshold) / room, RANGE, LOW);
}

}  // namespace qor::algorithms::utility
