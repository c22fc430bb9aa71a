#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qor/algorithms/mapping/bitcodes/Mapper.hpp"
#include "qor/tessiv/configuration/FeatureThresholds.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/ImageDescriptionRecord.hpp"
#include "qor/tessiv/engine/database/results/RetrievalResult.hpp"

namespace qor::tessiv::engine {

// One similarity search: its examples and options, and after start() one
// result list (or one count) per feature type of the query. The query is the
// mean of the positive examples' descriptors per feature type; the search
// compares it with the stored descriptors (or, with codes enabled and asked
// for, the stored codes) of one region id, and regroups each list by its
// re-sort feature when the configuration names one.
//
// The timestamp is atomic: the search sets it without a lock while the
// manager's collector reads it. The other members are used by one request
// at a time.
class RetrievalSession {
 public:
  using Clock = std::chrono::steady_clock;
  using Mappers = std::map<std::string, std::shared_ptr<algorithms::mapping::bitcodes::Mapper>>;
  using FeatureThresholdsMap = std::map<std::string, utility::FeatureThresholds>;
  using Results = std::map<std::string, database::operations::RetrievalResult>;
  using Counts = std::map<std::string, unsigned long long>;

  // `distanceMeasures` (feature type -> distance measure name) is not
  // copied: it must outlive the session (the configuration's assignments do).
  RetrievalSession(unsigned long long id, Clock::time_point timestamp,
                   std::map<std::string, std::string> const& distanceMeasures);
  RetrievalSession(RetrievalSession const&) = delete;
  RetrievalSession& operator=(RetrievalSession const&) = delete;

  unsigned long long id() const { return id_; }
  Clock::time_point timestamp() const;
  void setTimestamp(Clock::time_point timestamp);
  std::map<std::string, std::string> const& distanceMeasures() const { return distanceMeasures_; }
  Results const& retrievalResults() const { return retrievalResults_; }
  Counts const& counts() const { return counts_; }

  void setRegionId(unsigned long long regionId) { regionId_ = regionId; }
  void setGetCount(bool getCount) { getCount_ = getCount; }
  void setLimit(unsigned int limit) { limit_ = limit; }
  void setGetThumbnail(bool getThumbnail) { getThumbnail_ = getThumbnail; }
  void setUseBitcodes(bool useBitcodes) { useBitcodes_ = useBitcodes; }
  void setDistanceLimits(std::map<std::string, float> const& limits) { distanceLimits_ = limits; }
  void setFeaturesThresholds(FeatureThresholdsMap const& thresholds) {
    featuresThresholds_ = thresholds;
  }
  void setAnnotations(std::shared_ptr<AnnotationTerm> annotations) {
    annotations_ = std::move(annotations);
  }
  void setSearchImagesCustomId(std::deque<unsigned long long> customIds) {
    searchImagesCustomId_ = std::move(customIds);
  }
  // Not owned: the map must outlive the session's search.
  void setBitcodeMapper(Mappers const* mappers) { bitcodeMapper_ = mappers; }

  // Frees what the search used and found (examples, results, counts, the
  // options' tables) once its answer is composed: nothing reads them later,
  // while the manager keeps the session for its lifetime.
  void release();

  // Keep the record's descriptions (taken over from it). The feature type
  // names they refer to must live until the search has run.
  void addPositiveExampleImageDescription(ImageDescriptionRecord&& record);
  // Kept only; no search reads them.
  void addNegativeExampleImageDescription(ImageDescriptionRecord&& record);

  // The query: per feature type (in key order) the element-wise mean of the
  // positive examples' descriptors, summed in single precision; descriptors
  // of unequal length are cut to the shortest. Empty without examples.
  IndeterminateDescriptionRecord computeQueryDescriptions() const;
  // Runs the search (configuration: Configuration::instance()). Throws
  // TessivException: 100 for codes without mappers or for a re-sort feature
  // without thresholds or re-sort threshold, 203 for a failed operation. A
  // feature type without distance measure is skipped with a line on the
  // standard error stream.
  template <class Transaction>
  void start(Transaction& transaction);
  // The thresholds of a feature type; TessivException 100 without them.
  utility::FeatureThresholds const& getFeatureThresholds(std::string const& featureType) const;
  // The feature type's distance limit, -1 (no limit) without one.
  float determineDistanceLimit(std::string const& featureType) const;

  // Pulls near-identical rows of a list ordered by distance up behind the
  // first of them, so that they follow each other. Rows carry the re-sort
  // feature's descriptor as their feature data; a row joins the group of an
  // earlier row when its squared Euclidean distance to any member is below
  // `threshold` (over the shorter of two descriptors of unequal length). Only the
  // first `reSortLimit` rows are regrouped (0: all), and a group looks at
  // most `reSortMoveLimit` places ahead of its first row (0: to the end of
  // those rows); within them a second row of a file URI already placed is
  // dropped. Lists of fewer than three rows stay as they are. Never throws
  // beyond allocation failures; touches only `result`.
  static void reSortResults(database::operations::RetrievalResult& result, float const& threshold,
                            unsigned int const& reSortLimit, unsigned int const& reSortMoveLimit);
  // reSortResults with the configured limits, by `reSortFeature` whose
  // configured re-sort threshold is `threshold`: TessivException 100
  // "Bad configuration for feature <reSortFeature>. Missing re-sort
  // threshold" when it is negative (none configured), before any change.
  static void reSortByFeature(database::operations::RetrievalResult& result, float threshold,
                              std::string const& reSortFeature);

 private:
  unsigned long long const id_;
  std::atomic<Clock::rep> timestamp_;
  std::map<std::string, std::string> const& distanceMeasures_;
  unsigned long long regionId_ = 0;
  FeatureThresholdsMap featuresThresholds_;
  std::shared_ptr<AnnotationTerm> annotations_;
  std::deque<unsigned long long> searchImagesCustomId_;
  bool getCount_ = false;
  unsigned int limit_ = 0;
  std::map<std::string, float> distanceLimits_;
  bool getThumbnail_ = false;
  bool useBitcodes_ = false;
  Mappers const* bitcodeMapper_ = nullptr;
  Results retrievalResults_;
  Counts counts_;
  std::vector<std::unique_ptr<ImageDescriptionRecord>> positiveExamples_;
  std::vector<std::unique_ptr<ImageDescriptionRecord>> negativeExamples_;
};

}  // namespace qor::tessiv::engine
