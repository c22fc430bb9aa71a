#pragma once

#include <map>
#include <tuple>
#include <vector>

#include "qor/neural_net_interface/InferenceEngine.hpp"
#include "qor/tessiv/configuration/DistanceLimitLevel.hpp"

namespace qor::tessiv::utility {

// The distance limits of one feature type, read from its thresholds file by
// XmlThresholdsParser: per inference engine and bitcodes mode the limits of
// retrieval, text retrieval and clustering at the three levels (squared
// Euclidean distances), and per engine the re-sort threshold. Entries keep
// the file's order and each query answers from the first match, so an
// earlier element of the file wins. Not changed after parsing: the const
// queries may run on any number of threads.
class FeatureThresholds {
 public:
  using InferenceEngine = neural_net_interface::InferenceEngine;
  using DistanceLimits = std::map<DistanceLimitLevel, float>;
  // (engine, bitcodes, limits)
  using Entry = std::tuple<InferenceEngine, bool, DistanceLimits>;

  // The limits of the first retrieval entry for `engine` and `bitcodes`.
  // Throws TessivException 100 "FeatureThresholds::getRetrievalDistanceLimits:
  // no entry for specified parameters" without one.
  DistanceLimits getRetrievalDistanceLimits(InferenceEngine const& engine, bool bitcodes) const;
  // The same over the text retrieval entries (TessivException 100
  // "FeatureThresholds::getTextRetrievalDistanceLimits: ...").
  DistanceLimits getTextRetrievalDistanceLimits(InferenceEngine const& engine, bool bitcodes) const;
  // The re-sort threshold of `engine`. Throws TessivException 2
  // "FeatureThresholds::getRetrievalReSortThreshold: no entry for specified
  // inference engine" without one (never a negative stand-in value).
  float getRetrievalReSortThreshold(InferenceEngine const& engine) const;
  // The limits of the first clustering entry for `engine` without bitcodes.
  // Throws TessivException 2 "FeatureThresholds::getClusteringDistanceLimits:
  // no entry for specified inference engine" without one.
  DistanceLimits getClusteringDistanceLimits(InferenceEngine const& engine) const;

 private:
  friend class XmlThresholdsParser;

  std::vector<Entry> retrievalDistanceLimits_;
  std::vector<Entry> textRetrievalDistanceLimits_;
  std::map<InferenceEngine, float> retrievalReSortThresholds_;
  std::vector<Entry> clusteringDistanceLimits_;
};

}  // namespace qor::tessiv::utility
