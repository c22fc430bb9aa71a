#include "qor/tessiv/configuration/FeatureThresholds.hpp"

#include <algorithm>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::utility {

namespace {

using error_handling::StatusCodes;
using error_handling::TessivException;

// clang-format off
constexpr char kNoRetrievalEntry[]     = "FeatureThresholds::getRetrievalDistanceLimits: no entry for specified parameters";
constexpr char kNoTextRetrievalEntry[] = "FeatureThresholds::getTextRetrievalDistanceLimits: no entry for specified parameters";
constexpr char kNoReSortEntry[]        = "FeatureThresholds::getRetrievalReSortThreshold: no entry for specified inference engine";
constexpr char kNoClusteringEntry[]    = "FeatureThresholds::getClusteringDistanceLimits: no entry for specified inference engine";
// clang-format on

FeatureThresholds::DistanceLimits _first(std::vector<FeatureThresholds::Entry> const& entries,
                                         FeatureThresholds::InferenceEngine engine, bool bitcodes,
                                         StatusCodes code, char const* missing) {
  auto const found = std::find_if(entries.begin(), entries.end(), [&](auto const& entry) {
    return std::get<0>(entry) == engine && std::get<1>(entry) == bitcodes;
  });
  if (found == entries.end()) throw TessivException(code, missing);
  return std::get<2>(*found);
}

}  // namespace

FeatureThresholds::DistanceLimits FeatureThresholds::getRetrievalDistanceLimits(
    InferenceEngine const& engine, bool bitcodes) const {
  return _first(retrievalDistanceLimits_, engine, bitcodes, StatusCodes::INVALID_ARGUMENT,
                kNoRetrievalEntry);
}

FeatureThresholds::DistanceLimits FeatureThresholds::getTextRetrievalDistanceLimits(
    InferenceEngine const& engine, bool bitcodes) const {
  return _first(textRetrievalDistanceLimits_, engine, bitcodes, StatusCodes::INVALID_ARGUMENT,
                kNoTextRetrievalEntry);
}

float FeatureThresholds::getRetrievalReSortThreshold(InferenceEngine const& engine) const {
  auto const found = retrievalReSortThresholds_.find(engine);
  if (found == retrievalReSortThresholds_.end()) {
    throw TessivException(StatusCodes::INTERNAL_ERROR, kNoReSortEntry);
  }
  return found->second;
}

FeatureThresholds::DistanceLimits FeatureThresholds::getClusteringDistanceLimits(
    InferenceEngine const& engine) const {
  return _first(clusteringDistanceLimits_, engine, false, StatusCodes::INTERNAL_ERROR,
                kNoClusteringEntry);
}

}  // namespace qor::tessiv::utility
