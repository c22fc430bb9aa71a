/*
 * Looks up distance limits and the re-sort threshold for an inference engine, and turns a missing
 * entry into a TessivException. Three getters share _first, a linear scan of a vector of (engine,
 * bitcodes, limits) tuples; the re-sort threshold comes from a map keyed by engine alone. A
 * missing retrieval or text-retrieval entry is reported as INVALID_ARGUMENT, and a missing re-sort
 * or clustering entry as INTERNAL_ERROR.
 */
#include "qor/tessiv/configuration/FeatureThresholds.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::utility {

namespace {

using error_handling::StatusCodes;
using error_handling::TessivException;

// clang-format off
constexpr std::string_view kNoRetrievalEntry     = "FeatureThresholds::getRetrievalDistanceLimits: no entry for specified parameters";
constexpr std::string_view kNoTextRetrievalEntry = "FeatureThresholds::getTextRetrievalDistanceLimits: no entry for specified parameters";
constexpr std::string_view kNoReSortEntry        = "FeatureThresholds::getRetrievalReSortThreshold: no entry for specified inference engine";
constexpr std::string_view kNoClusteringEntry    = "FeatureThresholds::getClusteringDistanceLimits: no entry for specified inference engine";
// clang-format on

FeatureThresholds::DistanceLimits _first(std::vector<FeatureThresholds::Entry> const& entries,
                                         FeatureThresholds::InferenceEngine engine, bool bitcodes,
                                         StatusCodes code, std::string_view missing) {
  // The first entry that matches both engine and bitcodes wins, so a later duplicate is never
  // returned.
  auto const found = std::find_if(entries.begin(), entries.end(), [&](auto const& entry) {
    return std::get<0>(entry) == engine && std::get<1>(entry) == bitcodes;
  });
  // An empty vector always ends here; the message names the getter that asked.
  if (found == entries.end()) throw TessivException(code, std::string(missing));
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
    throw TessivException(StatusCodes::INTERNAL_ERROR, std::string(kNoReSortEntry));
  }
  return found->second;
}

FeatureThresholds::DistanceLimits FeatureThresholds::getClusteringDistanceLimits(
    InferenceEngine const& engine) const {
  // Clustering entries are matched with bitcodes false only, so an entry stored with true is never
  // found.
  return _first(clusteringDistanceLimits_, engine, /*bitcodes=*/false, StatusCodes::INTERNAL_ERROR,
                kNoClusteringEntry);
}

}  // namespace qor::tessiv::utility
