// The groupings that need no descriptors: by content annotation, by capture
// date and by shooting sequence.

#include <algorithm>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "CullingHelperTexts.hpp"
#include "EngineCall.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper {

namespace api = qor::tessiv::api;
using model::CaptureDateInterval;
using utility::localization::LocalizedStringIdentifier;

namespace {

// (from hour, to hour, start hour, day offset, name) of the time-of-day
// groups; a row covers the hours h with from <= h < to.
struct TimeOfDay {
  // Inclusive lower bound of the local hour.
  int from;
  // Exclusive upper bound; 24 closes the last row.
  int to;
  // The hour every key of the row is set to, so all its photos share one group start.
  int startHour;
  // Days added to the date of the key. It is -1 for hours 0 to 5, so they join the 21 to 24 night
  // of the previous day and a night spanning midnight is one group.
  int dayOffset;
  LocalizedStringIdentifier name;
};

// clang-format off
constexpr TimeOfDay TIME_OF_DAY_INTERVALS[] = {
    { 0,  6, 21, -1, LocalizedStringIdentifier::NIGHT},
    { 6, 10,  6,  0, LocalizedStringIdentifier::EARLY_MORNING},
    {10, 12, 10,  0, LocalizedStringIdentifier::MORNING},
    {12, 14, 12,  0, LocalizedStringIdentifier::NOON},
    {14, 17, 14,  0, LocalizedStringIdentifier::AFTERNOON},
    {17, 21, 17,  0, LocalizedStringIdentifier::EVENING},
    {21, 24, 21,  0, LocalizedStringIdentifier::NIGHT},
};
// clang-format on

TimeOfDay const* _timeOfDayOf(int hour) {
  // The rows cover 0 to 24 without gaps, so any tm_hour from localtime_r finds a row.
  for (TimeOfDay const& row : TIME_OF_DAY_INTERVALS) {
    if (row.from <= hour && hour < row.to) return &row;
  }
  return nullptr;
}

// The local calendar fields of a time. localtime_r, never localtime: its
// shared buffer would let concurrent requests read each other's fields.
std::tm _localTime(std::int64_t timestamp) {
  std::time_t const time = static_cast<std::time_t>(timestamp);
  std::tm fields{};
  // A null result means the fields were not filled, so it throws rather than use zeroed fields.
  if (localtime_r(&time, &fields) == nullptr) {
    throw std::runtime_error(std::string(texts::kLocaltimeFailed));
  }
  return fields;
}

// The local time formatted by strftime into 128 bytes.
std::string _formatTimestamp(std::int64_t timestamp, char const* format) {
  std::tm const fields = _localTime(timestamp);
  char buffer[128];
  std::size_t const length = std::strftime(buffer, sizeof buffer, format, &fields);
  // strftime returns 0 when the text and its terminating null do not fit in 128 bytes, and that is
  // treated as an error.
  if (length == 0) throw std::runtime_error(std::string(texts::kBufferTooSmall));
  return std::string(buffer, length);
}

// `label`, or the first of label + " 1", " 2", ... not taken yet; records it.
std::string _uniqueLabel(std::string const& label, std::unordered_set<std::string>& taken) {
  // The bare label is tried first. Example: with "Cat" and "Cat 1" taken, the loop tries "Cat 1"
  // then "Cat 2" and records "Cat 2".
  std::string candidate = label;
  for (unsigned k = 1; taken.count(candidate) != 0; ++k)
    candidate = label + " " + std::to_string(k);
  taken.insert(candidate);
  return candidate;
}

std::string _named(std::string const& label, std::uint32_t projectId) {
  // The project mark and id keep cluster names of different projects apart even when their labels
  // match.
  return label + std::string(texts::kProjectMark) + std::to_string(projectId);
}

// The start of the time's interval, as mktime gives it back.
std::uint32_t _groupKey(std::uint32_t timestamp, CaptureDateInterval interval) {
  // Rounds the local time down to the start of its interval by editing the broken-down fields and
  // letting mktime normalise them. Example with HALF_DAY: 15:42:10 becomes 12:00:00 of the same
  // day.
  std::tm fields = _localTime(timestamp);
  switch (interval) {
    case CaptureDateInterval::FIFTEEN_MINUTES:
      fields.tm_min -= fields.tm_min % 15;
      fields.tm_sec = 0;
      break;
    case CaptureDateInterval::THIRTY_MINUTES:
      fields.tm_min -= fields.tm_min % 30;
      fields.tm_sec = 0;
      break;
    case CaptureDateInterval::HOUR:
      fields.tm_min = fields.tm_sec = 0;
      break;
    case CaptureDateInterval::HALF_DAY:
      fields.tm_hour -= fields.tm_hour % 12;
      fields.tm_min = fields.tm_sec = 0;
      break;
    case CaptureDateInterval::DAY:
      fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
      break;
    case CaptureDateInterval::MONTH:
      fields.tm_mday = 1;
      fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
      break;
    case CaptureDateInterval::TIME_OF_DAY:
      if (TimeOfDay const* row = _timeOfDayOf(fields.tm_hour)) {
        fields.tm_hour = row->startHour;
        // This can give day 0 on the first of the month; mktime normalises it, so 03:00 on the 1st
        // keys to 21:00 on the previous month's last day.
        fields.tm_mday += row->dayOffset;
      } else {
        fields.tm_hour = 0;
      }
      fields.tm_min = fields.tm_sec = 0;
      break;
    // An unlisted interval keeps the exact second, so each distinct time forms its own group.
    default:
      break;
  }
  // -1 lets mktime decide daylight saving for the new time rather than reuse the original flag,
  // which could move the key by an hour across a change.
  fields.tm_isdst = -1;
  return static_cast<std::uint32_t>(std::mktime(&fields));
}

}  // namespace

// fileUris[i] and customIds[i] describe one photo, and differing lengths throw in checkLengths.
// Clusters follow the order of contentAnnotations, one per distinct requested name that has
// photos. Members are ordered by descending confidence, ties in the order first seen.
void clusterPhotosByAnnotation(std::vector<std::uint64_t> const& customIds,
                               std::vector<std::string> const& fileUris,
                               std::vector<std::string> const& contentAnnotations,
                               std::uint32_t const& minimumClusterSize, Language const& language,
                               std::uint32_t const& projectId,
                               std::vector<CullingCluster>& clusters) {
  checkLengths(texts::kFileUriCount, fileUris.size(), customIds.size());
  auto const uriToId = createMapping(fileUris, customIds);
  auto const result = api::getAnnotations(api::GetAnnotationsData(fileUris, {}));
  auto const& tagged = succeeded(result, texts::kGetAnnotations).localizedTaggingResults;

  // name -> (file URI, confidence), each photo once with its first confidence
  std::unordered_map<std::string, std::vector<std::pair<std::string, float>>> photosByAnnotation;
  std::unordered_map<std::string, std::unordered_set<std::string>> heldByAnnotation;
  for (auto const& [fileUri, regions] : tagged) {
    for (auto const& [regionId, tags] : regions) {
      for (auto const& [name, text, confidence] : tags) {
        // A URI tagged with one name in several regions is kept once, with the confidence seen
        // first.
        if (heldByAnnotation[name].insert(fileUri).second) {
          photosByAnnotation[name].emplace_back(fileUri, confidence);
        }
      }
    }
  }

  // A name listed twice, or two names with one translation, would give two
  // clusters of one (type, name), which storing and reading treat as one:
  // a repeated name is skipped and a repeated label numbered.
  std::unordered_set<std::string> namesDone;
  std::unordered_set<std::string> labels;
  for (std::string const& name : contentAnnotations) {
    if (!namesDone.insert(name).second) continue;
    auto const found = photosByAnnotation.find(name);
    if (found == photosByAnnotation.end()) continue;
    // Copied so sorting leaves the map untouched.
    auto photos = found->second;
    std::stable_sort(photos.begin(), photos.end(),
                     [](auto const& a, auto const& b) { return a.second > b.second; });
    std::vector<std::int32_t> photoIds;
    for (auto const& [fileUri, confidence] : photos) {
      auto const id = uriToId.find(fileUri);
      // A URI returned by the engine for a requested name but missing from fileUris throws.
      if (id == uriToId.end()) {
        throw std::runtime_error(texts::noPhotoId(fileUri));
      }
      photoIds.push_back(static_cast<std::int32_t>(id->second));
    }
    // The size test comes after the id lookup, so a missing id throws even for a cluster that
    // would be dropped.
    if (photoIds.empty() || photoIds.size() < minimumClusterSize) continue;
    std::string const label =
        _uniqueLabel(utility::localization::annotationLabel(name, language), labels);
    clusters.emplace_back(_named(label, projectId), CullingSubcollectionType::CONTENT, photoIds,
                          CullingCluster::PhotoRegionIds{}, /*renamed=*/false);
  }
}

// The std::map keeps keys ascending, so clusters come out in order of interval start;
// timestamps[i] is the capture time of customIds[i].
void clusterPhotosByDate(std::vector<std::uint64_t> const& customIds,
                         std::vector<std::uint32_t> const& timestamps,
                         CaptureDateInterval const& interval,
                         std::uint32_t const& minimumClusterSize, Language const& language,
                         std::uint32_t const& projectId, std::vector<CullingCluster>& clusters) {
  checkLengths(texts::kTimestampCount, timestamps.size(), customIds.size());
  std::map<std::uint32_t, std::vector<std::uint64_t>> groups;
  for (std::size_t i = 0; i < customIds.size(); ++i) {
    groups[_groupKey(timestamps[i], interval)].push_back(customIds[i]);
  }
  char const* const format =
      interval == CaptureDateInterval::DAY || interval == CaptureDateInterval::TIME_OF_DAY
          ? "%Y-%m-%d"
      : interval == CaptureDateInterval::MONTH ? "%Y-%m"
                                               : "%Y-%m-%d %H:%M";
  std::unordered_map<std::string, unsigned> groupsPerDate;
  for (auto const& [key, ids] : groups) {
    if (ids.empty() || ids.size() < minimumClusterSize) continue;
    std::string label = _formatTimestamp(key, format);
    // Time-of-day groups of one date share a date label, so each gets a running number per date
    // before its period name. Example: evening and night keyed on one date get 1 and 2 in key
    // order. Groups dropped for size take no number.
    if (interval == CaptureDateInterval::TIME_OF_DAY) {
      unsigned const count = ++groupsPerDate[label];
      if (TimeOfDay const* row = _timeOfDayOf(_localTime(key).tm_hour)) {
        label += std::string(texts::kLabelSeparator) + std::to_string(count) +
                 std::string(texts::kLabelSeparator) +
                 utility::localization::localize(row->name, language);
      }
    }
    std::vector<std::int32_t> photoIds;
    // Custom ids are narrowed back to 32-bit photo ids.
    for (std::uint64_t const id : ids) photoIds.push_back(static_cast<std::int32_t>(id));
    clusters.emplace_back(_named(label, projectId), CullingSubcollectionType::CAPTURE_DATE,
                          photoIds, CullingCluster::PhotoRegionIds{}, /*renamed=*/false);
  }
}

void clusterPhotosBySequence(std::vector<std::uint64_t> const& customIds,
                             std::vector<std::uint32_t> const& timestamps,
                             std::uint32_t const& sequenceThreshold,
                             std::uint32_t const& minimumClusterSize, Language const& language,
                             std::uint32_t const& projectId,
                             std::vector<CullingCluster>& clusters) {
  checkLengths(texts::kTimestampCount, timestamps.size(), customIds.size());
  api::TimestampClusteringData::Timestamps times;
  for (std::size_t i = 0; i < customIds.size(); ++i) {
    // A repeated custom id keeps its last timestamp, since insert_or_assign overwrites.
    times.insert_or_assign(customIds[i], static_cast<std::int64_t>(timestamps[i]));
  }
  auto const result = api::clusterTimestamps(
      api::TimestampClusteringData(times, static_cast<float>(sequenceThreshold),
                                   api::TimestampClusteringMethod::IMPORTANT_MOMENTS));
  auto const& sequences = succeeded(result, texts::kClusterTimestamps).clusters;
  std::string const word =
      utility::localization::localize(LocalizedStringIdentifier::SEQUENCE, language);
  std::unordered_set<std::string> labels;
  for (auto const& sequence : sequences) {
    if (sequence.empty() || sequence.size() < minimumClusterSize) continue;
    std::vector<std::int32_t> photoIds;
    // The sequence is dated by its earliest member, not its first, because the member order is not
    // taken to be time order.
    std::int64_t earliest = independent::checkedAt(times, sequence.front());
    for (unsigned long long const id : sequence) {
      photoIds.push_back(static_cast<std::int32_t>(id));
      earliest = std::min(earliest, independent::checkedAt(times, id));
    }
    // Two sequences starting in the same second would share a label, so _uniqueLabel numbers the
    // later one.
    std::string const label = _uniqueLabel(_formatTimestamp(earliest, "%Y-%m-%d %H:%M:%S") +
                                               std::string(texts::kLabelSeparator) + word,
                                           labels);
    clusters.emplace_back(_named(label, projectId), CullingSubcollectionType::SEQUENCES, photoIds,
                          CullingCluster::PhotoRegionIds{}, /*renamed=*/false);
  }
}

}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper
