/*
 * A retrieval session holds example image descriptions and search settings. It turns the positive
 * examples into one averaged descriptor per feature type, then runs one database search or count
 * per feature type, either over codes made by a mapper or over the raw descriptors. Results and
 * counts are kept per feature type. A search's results may afterwards be re-sorted so that rows
 * whose re-sort features lie close together follow each other. release() drops the gathered data
 * but keeps the session's id, timestamp and distance measures.
 */
#include "qor/tessiv/engine/core/RetrievalSession.hpp"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iostream>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CodeTables.hpp"
#include "CoreTexts.hpp"
#include "OperationRuns.hpp"
#include "QueryTexts.hpp"
#include "SearchTexts.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/core/EngineTransaction.hpp"
#include "qor/tessiv/engine/database/operations/BitcodeRetrievalOperation.hpp"
#include "qor/tessiv/engine/database/operations/RetrievalOperation.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

namespace {

using Row = database::operations::RetrievalResult::ElementType;

// Tuple element 2 is the row's file URI, by which the re-sort identifies photos. Element 6 is the
// feature data the operation was asked to include, empty when the row has none.
std::string const& _fileUri(Row const& row) { return std::get<2>(row); }
std::vector<float> const& _featureData(Row const& row) { return std::get<6>(row); }

namespace ops = database::operations;
using error_handling::TessivException;
using utility::Configuration;

// Squared Euclidean distance below the threshold: each difference and square
// in single precision, the sum in double precision, over the shorter of the
// two descriptors.
bool _isClose(std::vector<float> const& candidate, std::vector<float> const& member,
              double threshold) {
  // Extra components of the longer descriptor are ignored. Example: {1,2,3} against {1,4} sums 0 +
  // 4 = 4, which is close under threshold 5.
  std::size_t const length = std::min(candidate.size(), member.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    // The product is taken in float and only then widened, so its rounding is single precision.
    float const difference = candidate[i] - member[i];
    sum += static_cast<double>(difference * difference);
  }
  // Strict: a sum equal to the threshold is not close.
  return sum < threshold;
}

void _log(std::string const& text, logging::LogMsgType type = logging::LogMsgType::Status) {
  logging::log(text, std::string(texts::kLogStream), /*indent=*/0, type);
}

// An empty string means no re-sort feature is assigned. start() then skips the re-sort and asks
// the operation for no extra feature data.
std::string _reSortFeatureOf(std::string const& featureType) {
  auto const& assignments = Configuration::instance().featureReSortAssignments();
  auto const found = assignments.find(featureType);
  return found == assignments.end() ? std::string() : found->second;
}

}  // namespace

// The timestamp is kept as the clock's tick count; timestamp() rebuilds the time point from it, so
// setTimestamp and timestamp round-trip exactly.
RetrievalSession::RetrievalSession(unsigned long long id, Clock::time_point timestamp,
                                   std::map<std::string, std::string> const& distanceMeasures)
    : id_(id),
      timestamp_(timestamp.time_since_epoch().count()),
      distanceMeasures_(distanceMeasures) {}

RetrievalSession::Clock::time_point RetrievalSession::timestamp() const {
  return Clock::time_point(Clock::duration(timestamp_.load()));
}

void RetrievalSession::setTimestamp(Clock::time_point timestamp) {
  timestamp_.store(timestamp.time_since_epoch().count());
}

// Swapping with empty containers gives their storage back, which clear() would keep.
void RetrievalSession::release() {
  Results().swap(retrievalResults_);
  Counts().swap(counts_);
  std::vector<std::unique_ptr<ImageDescriptionRecord>>().swap(positiveExamples_);
  std::vector<std::unique_ptr<ImageDescriptionRecord>>().swap(negativeExamples_);
  FeatureThresholdsMap().swap(featuresThresholds_);
  std::map<std::string, float>().swap(distanceLimits_);
  std::deque<unsigned long long>().swap(searchImagesCustomId_);
  annotations_.reset();
}

void RetrievalSession::addPositiveExampleImageDescription(ImageDescriptionRecord&& record) {
  // Stores the record's clone, so the session owns its copy.
  positiveExamples_.push_back(record.clone());
}

void RetrievalSession::addNegativeExampleImageDescription(ImageDescriptionRecord&& record) {
  negativeExamples_.push_back(record.clone());
}

// The first descriptor of a feature type seeds its sum with count 1. Later ones are added element
// by element, after the sum is cut to the shorter length. Example: {2,4,6} then {4,8} sum to
// {6,12} with count 2, giving {3,6}. The query is ordered by feature type name. The names are
// references into positiveExamples_, so the result must not outlive those examples; release() ends
// them. No positive examples give an empty query, and start() then runs no search.
IndeterminateDescriptionRecord RetrievalSession::computeQueryDescriptions() const {
  struct Sum {
    std::reference_wrapper<std::string> featureType;
    unsigned int count;
    std::vector<float> values;
  };
  std::map<std::string, Sum> sums;
  for (auto const& example : positiveExamples_) {
    for (auto it = example->cbegin(); it != example->cend(); ++it) {
      auto const& [featureType, descriptor] = *it;
      auto const [entry, inserted] =
          sums.try_emplace(featureType.get(), Sum{featureType, 1, descriptor});
      if (inserted) continue;
      Sum& sum = entry->second;
      // A shorter later descriptor shortens the average for good; a longer one contributes only
      // its first components.
      if (descriptor.size() < sum.values.size()) sum.values.resize(descriptor.size());
      for (std::size_t i = 0; i < sum.values.size(); ++i) sum.values[i] += descriptor[i];
      ++sum.count;
    }
  }
  ImageDescriptionRecord::Descriptions query;
  for (auto& [name, sum] : sums) {
    float const count = static_cast<float>(sum.count);
    for (float& value : sum.values) value /= count;
    query.emplace_back(sum.featureType, std::move(sum.values));
  }
  return IndeterminateDescriptionRecord(std::move(query));
}

// Throws INVALID_ARGUMENT when no thresholds were set for the type.
utility::FeatureThresholds const& RetrievalSession::getFeatureThresholds(
    std::string const& featureType) const {
  auto const found = featuresThresholds_.find(featureType);
  if (found == featuresThresholds_.end()) {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          texts::sessionThresholdsMissing(featureType));
  }
  return found->second;
}

// -1 when the session holds no limit for the type; the value goes to the operations unchanged.
float RetrievalSession::determineDistanceLimit(std::string const& featureType) const {
  auto const found = distanceLimits_.find(featureType);
  return found == distanceLimits_.end() ? -1.0F : found->second;
}

// getCount_ selects counts or results, and only that container is cleared, so the other keeps the
// values of an earlier run. The code path needs both the configuration's switch and the session's
// useBitcodes_. Any throw leaves the feature types searched before it already stored.
template <class Transaction>
void RetrievalSession::start(Transaction& transaction) {
  Configuration const& configuration = Configuration::instance();
  IndeterminateDescriptionRecord query = computeQueryDescriptions();
  if (getCount_) {
    counts_.clear();
  } else {
    retrievalResults_.clear();
  }
  if (configuration.bitcodesEnabled() && useBitcodes_) {
    _log(std::string(texts::kRetrievalStartCodes));
    // Checked once, before any operation runs.
    if (bitcodeMapper_ == nullptr) {
      throw TessivException(error_handling::INVALID_ARGUMENT, std::string(texts::kNoMapperMap));
    }
    for (auto const& [featureTypeRef, descriptor] : query) {
      std::string const& featureType = featureTypeRef.get();
      auto const& assignments = configuration.bitcodeMapperAssignments();
      auto const assignment = assignments.find(featureType);
      auto const mapper = bitcodeMapper_->find(featureType);
      // A type without a configured assignment or a mapper aborts the whole start, unlike the
      // descriptor path, which skips such a type.
      if (assignment == assignments.end() || mapper == bitcodeMapper_->end()) {
        throw TessivException(error_handling::INVALID_ARGUMENT, texts::noMapper(featureType));
      }
      // The assignment's four parts, in tuple order; the measure, c and q go to the operation, and
      // the whole assignment names the code table.
      auto const& [mapperName, measure, c, q] = assignment->second;
      std::string const codeName = codeTableName(featureType, assignment->second);
      std::vector<char> const code = mapper->second->compute(descriptor);
      float const distanceLimit = determineDistanceLimit(featureType);
      if (getCount_) {
        ops::CountResult count;
        runOrThrow(transaction,
                   ops::BitcodeRetrievalOperation(
                       code, codeName, measure, regionId_, /*getCountOnly=*/true, /*limit=*/0,
                       distanceLimit, /*withThumbnails=*/false, /*withFeatureDataOfName=*/"", c, q,
                       annotations_, searchImagesCustomId_),
                   count, texts::kCodeCountFailed);
        // The query holds each feature type once and counts_ was cleared, so emplace always
        // inserts here.
        counts_.emplace(featureType, count.count());
      } else {
        runOrThrow(transaction,
                   ops::BitcodeRetrievalOperation(code, codeName, measure, regionId_,
                                                  /*getCountOnly=*/false, limit_, distanceLimit,
                                                  getThumbnail_, _reSortFeatureOf(featureType), c,
                                                  q, annotations_, searchImagesCustomId_),
                   retrievalResults_[featureType], texts::kCodeSearchFailed);
      }
    }
  } else {
    _log(std::string(texts::kRetrievalStartDescriptors));
    for (auto const& [featureTypeRef, descriptor] : query) {
      std::string const& featureType = featureTypeRef.get();
      auto const measure = distanceMeasures_.find(featureType);
      // A type without a distance measure is reported on standard error and left out of the counts
      // or results; start goes on.
      if (measure == distanceMeasures_.end()) {
        std::cerr << texts::noDistanceMeasure(featureType) << std::endl;
        continue;
      }
      float const distanceLimit = determineDistanceLimit(featureType);
      if (getCount_) {
        ops::CountResult count;
        runOrThrow(transaction,
                   ops::RetrievalOperation(descriptor, featureType, measure->second, distanceLimit,
                                           regionId_, /*getCountOnly=*/true, /*limit=*/0,
                                           /*withThumbnails=*/false, /*withFeatureDataOfName=*/"",
                                           annotations_, searchImagesCustomId_),
                   count, texts::kDescriptorCountFailed);
        counts_.emplace(featureType, count.count());
      } else {
        runOrThrow(transaction,
                   ops::RetrievalOperation(descriptor, featureType, measure->second, distanceLimit,
                                           regionId_, /*getCountOnly=*/false, limit_, getThumbnail_,
                                           _reSortFeatureOf(featureType), annotations_,
                                           searchImagesCustomId_),
                   retrievalResults_[featureType], texts::kDescriptorSearchFailed);
      }
    }
  }
  // Counts have no rows to reorder.
  if (!getCount_) {
    for (auto& [featureType, result] : retrievalResults_) {
      std::string const reSortFeature = _reSortFeatureOf(featureType);
      if (reSortFeature.empty()) continue;
      // The threshold comes from the re-sort feature's thresholds for the configured inference
      // engine; missing thresholds throw.
      reSortByFeature(result,
                      getFeatureThresholds(reSortFeature)
                          .getRetrievalReSortThreshold(configuration.inferenceEngine()),
                      reSortFeature);
      _log(texts::reSorting(featureType, reSortFeature), logging::LogMsgType::Debug);
    }
  }
  _log(std::string(texts::kRetrievalDone));
}

// Explicit instantiation, so the template's definition can stay in this source.
template void RetrievalSession::start(EngineTransaction&);

void RetrievalSession::reSortByFeature(database::operations::RetrievalResult& result,
                                       float threshold, std::string const& reSortFeature) {
  // A negative threshold, such as an unset one, throws before any row moves.
  if (threshold < 0.0F) {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          texts::reSortThresholdMissing(reSortFeature));
  }
  Configuration const& configuration = Configuration::instance();
  reSortResults(result, threshold, configuration.reSortLimit(), configuration.reSortMoveLimit());
}

// Fewer than 3 rows stay as they are. The head is the first reSortLimit rows, or all rows when
// reSortLimit is 0 or at least the row count. Head rows are taken in order, and each row whose URI
// is not yet placed is emitted. Then the rows after it within reSortMoveLimit rows, counting
// itself, are scanned: each unplaced row close to any row already in the group is pulled up behind
// it. A window of 0 scans to the head's end. Rows repeating an emitted URI are dropped from the
// head. Example: head A B C D with C close to A and window 3 gives A C B D.
void RetrievalSession::reSortResults(database::operations::RetrievalResult& result,
                                     float const& threshold, unsigned int const& reSortLimit,
                                     unsigned int const& reSortMoveLimit) {
  std::deque<Row>& rows = result.elements();
  if (rows.size() < 3) return;
  std::deque<Row> work;
  // Rows are rebuilt into the result's own deque while reading from the swapped-out copy.
  work.swap(rows);
  std::size_t const headEnd =
      reSortLimit != 0 && reSortLimit < work.size() ? reSortLimit : work.size();
  std::unordered_set<std::string> placed;
  for (std::size_t first = 0; first < headEnd; ++first) {
    if (!placed.insert(_fileUri(work[first])).second) continue;
    rows.push_back(work[first]);
    // A row without feature data keeps its turn but pulls no other row.
    if (_featureData(work[first]).empty()) continue;
    std::vector<std::size_t> group = {first};
    std::size_t const window = std::min<std::size_t>(headEnd - first, reSortMoveLimit);
    std::size_t const windowEnd = window == 0 ? headEnd : first + window;
    // The group grows as rows join, so a row close only to a pulled row also joins.
    for (std::size_t candidate = first + 1; candidate < windowEnd; ++candidate) {
      Row const& row = work[candidate];
      if (_featureData(row).empty() || placed.count(_fileUri(row)) != 0) continue;
      bool const joins = std::any_of(group.begin(), group.end(), [&](std::size_t member) {
        return _isClose(_featureData(row), _featureData(work[member]), threshold);
      });
      if (!joins) continue;
      placed.insert(_fileUri(row));
      rows.push_back(row);
      group.push_back(candidate);
    }
  }
  // The tail after the head is appended in its original order, repeated URIs included.
  for (std::size_t tail = headEnd; tail < work.size(); ++tail)
    rows.push_back(std::move(work[tail]));
}

}  // namespace qor::tessiv::engine
