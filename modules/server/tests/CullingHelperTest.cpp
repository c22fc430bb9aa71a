// The culling helpers that need no engine answer: lists, settings, texts, the
// capture-date grouping, and the refusals that come before any engine call.
// The engine is not initialised here, so a call that reached it would fail
// with 101 and name the function.

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.hpp"
#include "handlers/culling/Rejection.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper {
namespace {

using model::CaptureDateInterval;
using model::CullingConfigurationGrouping;
using model::CullingConfigurationSmartSelection;
using model::SmartSelectionRelevantGroupings;
using model::VisualSimilarityFeature;
using Type = CullingSubcollectionType;
using Ids = std::vector<std::int32_t>;

// Most tests ignore the name, so it defaults to "c"; the other two arguments are always an empty
// list and false here.
CullingCluster cluster(Type type, Ids const& photos, std::string const& name = "c") {
  return CullingCluster(name, type, photos, {}, false);
}

// The text of the exception `call` throws; empty when it throws none.
template <class Exception, class Call>
std::string thrown(Call&& call) {
  try {
    // Only an exception of the requested type is caught; any other type escapes and fails the
    // test, and a call that returns normally yields "", which no expected message equals.
    call();
  } catch (Exception const& e) {
    return e.what();
  }
  return "";
}

// The engine function an ErrorWithCode names; empty when none is thrown.
template <class Call>
std::string failedFunction(Call&& call) {
  try {
    call();
  } catch (ErrorWithCode const& e) {
    // Each engine failure in these tests must carry code 101; a different code fails the test here
    // while the function name is still returned for the caller's own check.
    EXPECT_EQ(e.code(), 101U);
    return e.apiFunctionName();
  }
  return "";
}

// addPhotos appends only ids the list does not hold yet, counting what it has just appended: {3,
// 1} plus {1, 5, 5, 7} skips 1 as present and the second 5 as already added, giving {3, 1, 5, 7}.
// Duplicates already in the target are left as they are.
TEST(CullingListsTest, ListsKeepTheirOrderAndTakeEachPhotoOnce) {
  Ids photos = {3, 1};
  addPhotos(photos, {1, 5, 5, 7});
  EXPECT_EQ(photos, (Ids{3, 1, 5, 7}));
  Ids withDuplicates = {2, 2};
  addPhotos(withDuplicates, {});
  EXPECT_EQ(withDuplicates, (Ids{2, 2}));
  addPhotos(withDuplicates, {4});
  EXPECT_EQ(withDuplicates, (Ids{2, 2, 4}));

  Ids removed = {4, 2, 4, 9};
  // removePhotos drops every occurrence of a listed id, so both 4s go and what stays keeps its
  // order.
  removePhotos(removed, {4});
  EXPECT_EQ(removed, (Ids{2, 9}));

  std::vector<CullingCluster> const clusters = {cluster(Type::PEOPLE, {5, 1}),
                                                cluster(Type::REJECTED, {8, 1}),
                                                cluster(Type::CONTENT, {1, 9, 5})};
  // Photos are gathered cluster by cluster in cluster order, each id once; an empty type set takes
  // every cluster, so {5, 1}, {8, 1} and {1, 9, 5} give 5, 1, 8, 9.
  EXPECT_EQ(getAllPhotosFromCullingClusters(clusters, {Type::REJECTED}), (Ids{8, 1}));
  EXPECT_EQ(getAllPhotosFromCullingClusters(clusters, {}), (Ids{5, 1, 8, 9}));
  // The order follows the clusters, not the requested types: PEOPLE's photos come first although
  // CONTENT is named first.
  EXPECT_EQ(getAllPhotosFromCullingClusters(clusters, {Type::CONTENT, Type::PEOPLE}),
            (Ids{5, 1, 9}));
}

TEST(CullingListsTest, IdsWidenWithTheirSignAndMappingsKeepTheLaterKey) {
  // Each int32 id is widened by its sign, so -1 becomes all ones, ~0ULL; order and duplicates are
  // kept.
  EXPECT_EQ(photoIdsToCustomIds({7, -1, 7}), (std::vector<std::uint64_t>{7, ~0ULL, 7}));
  // With a repeated key the later pairing wins: "a" maps first to 1, then to 3, and 3 is kept.
  auto const mapping = createMapping<std::string, std::uint64_t>({"a", "b", "a"}, {1, 2, 3});
  EXPECT_EQ(mapping, (std::unordered_map<std::string, std::uint64_t>{{"a", 3}, {"b", 2}}));
}

TEST(CullingSettingsTest, GroupingsAndFeaturesAreNamed) {
  CullingConfigurationGrouping grouping;
  EXPECT_EQ(groupByToString(grouping), "[]");
  grouping.setGroupByPeople(true);
  grouping.setGroupBySequences(true);
  // Only switched-on groupings are listed, comma-separated inside brackets.
  EXPECT_EQ(groupByToString(grouping), "[people, sequences]");
  EXPECT_EQ(visualSimilarityFeatureToString(VisualSimilarityFeature::SCENE_EMBEDDING),
            "SceneEmbeddingExtractor");
  EXPECT_EQ(visualSimilarityFeatureToString(VisualSimilarityFeature::COLOR_HISTOGRAM),
            "ColorHistogramExtractor");
  // VisualSimilarityFeature{3} is neither of the two features named above; the two functions throw
  // different texts, with different prefixes and case, so each is pinned exactly.
  EXPECT_EQ(thrown<std::runtime_error>(
                [] { visualSimilarityFeatureToString(VisualSimilarityFeature{3}); }),
            "culling_helper::visualSimilarityFeatureToString: Unknown VisualSimilarityFeature");
  grouping.setVisualSimilarityFeature(VisualSimilarityFeature{3});
  EXPECT_EQ(
      thrown<std::runtime_error>([&] { determineVisualSimilarityClusteringThreshold(grouping); }),
      "determineVisualSimilarityClusteringThreshold: unknown VisualSimilarityFeature");
}

// Switches on all five groupings with distinct values and leaves the visual-similarity feature at
// its default; the cases below treat the colour-histogram threshold as unused there, so that
// default is scene embedding.
CullingConfigurationGrouping everyGrouping() {
  CullingConfigurationGrouping g;
  g.setGroupByPeople(true);
  g.setPeopleThreshold(0.5F);
  g.setGroupByContent(true);
  g.setContentAnnotations({"sky", "dog"});
  g.setGroupByVisualSimilarity(true);
  g.setSceneEmbeddingThreshold(0.25F);
  g.setColorHistogramThreshold(0.75F);
  g.setGroupByCaptureDate(true);
  g.setGroupBySequences(true);
  g.setSequenceThreshold(60);
  g.setMinimumClusterSize(2);
  return g;
}

// Each case changes one thing in a copy of everyGrouping and expects the types to compute again,
// in the fixed order VISUAL_SIMILARITY, PEOPLE, CONTENT, CAPTURE_DATE, SEQUENCES. Content names
// compare as a set, so reordering costs nothing; thresholds compare exactly, so 0.5000001F against
// 0.5F already counts; a new minimum size redoes every switched-on grouping, and with all of them
// off, none.
TEST(CullingSettingsTest, DifferencesListWhatMustBeComputedAgain) {
  struct Case {
    char const* name;
    void (*change)(CullingConfigurationGrouping&);
    std::vector<Type> expected;
  };
  using G = CullingConfigurationGrouping;
  // clang-format off
  std::vector<Case> const cases = {
      {"nothing",                   [](G&) {},                                              {}},
      {"minimum size",              [](G& g) { g.setMinimumClusterSize(3); },
                                    {Type::VISUAL_SIMILARITY, Type::PEOPLE, Type::CONTENT, Type::CAPTURE_DATE, Type::SEQUENCES}},
      {"content order",             [](G& g) { g.setContentAnnotations({"dog", "sky"}); },  {}},
      {"content names",             [](G& g) { g.setContentAnnotations({"dog"}); },          {Type::CONTENT}},
      {"unused colour threshold",   [](G& g) { g.setColorHistogramThreshold(0.5F); },       {}},
      {"scene threshold",           [](G& g) { g.setSceneEmbeddingThreshold(0.5F); },       {Type::VISUAL_SIMILARITY}},
      {"feature",                   [](G& g) { g.setVisualSimilarityFeature(VisualSimilarityFeature::COLOR_HISTOGRAM); },
                                    {Type::VISUAL_SIMILARITY}},
      {"people threshold",          [](G& g) { g.setPeopleThreshold(0.5000001F); },         {Type::PEOPLE}},
      {"interval",                  [](G& g) { g.setCaptureDateInterval(CaptureDateInterval::HOUR); },
                                    {Type::CAPTURE_DATE}},
      {"sequence threshold",        [](G& g) { g.setSequenceThreshold(61); },               {Type::SEQUENCES}},
      {"switched off, size change", [](G& g) { g = G(); g.setMinimumClusterSize(3); },      {}},
  };
  // clang-format on
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    CullingConfigurationGrouping requested = everyGrouping();
    c.change(requested);
    // The stored grouping goes first and the requested one second; the requested side's
    // switched-on flags decide which types can appear at all.
    EXPECT_EQ(findCullingConfigurationDifferences(everyGrouping(), requested), c.expected);
  }
  // A grouping newly switched on is computed whatever else stays.
  CullingConfigurationGrouping stored = everyGrouping();
  // Content is off only in the stored grouping, so its unchanged annotations do not spare it and
  // CONTENT alone is returned.
  stored.setGroupByContent(false);
  EXPECT_EQ(findCullingConfigurationDifferences(stored, everyGrouping()),
            (std::vector<Type>{Type::CONTENT}));
}

TEST(CullingSettingsTest, RelevantGroupingsNameTheirTypes) {
  using G = SmartSelectionRelevantGroupings;
  // clang-format off
  std::vector<std::pair<G, std::unordered_set<Type>>> const table = {
      {G::PEOPLE,                   {Type::PEOPLE}},
      {G::CONTENT,                  {Type::CONTENT}},
      {G::VISUAL_SIMILARITY,        {Type::VISUAL_SIMILARITY}},
      {G::CAPTURE_DATE,             {Type::CAPTURE_DATE}},
      {G::SEQUENCES,                {Type::SEQUENCES}},
      {G::PEOPLE_CONTENT,           {Type::PEOPLE, Type::CONTENT}},
      {G::PEOPLE_VISUAL_SIMILARITY, {Type::PEOPLE, Type::VISUAL_SIMILARITY}},
      {G::PEOPLE_CAPTURE_DATE,      {Type::PEOPLE, Type::CAPTURE_DATE}},
      {G::PEOPLE_SEQUENCES,         {Type::PEOPLE, Type::SEQUENCES}},
      {G::CONTENT_VISUAL_SIMILARITY,{Type::CONTENT, Type::VISUAL_SIMILARITY}},
  };
  // clang-format on
  for (auto const& [groupings, types] : table) {
    // Each grouping yields exactly its subcollection types, compared as an unordered set.
    EXPECT_EQ(getRelevantSubcollectionTypes(groupings), types);
  }
  // Neither 0 nor 11 is a listed grouping; both throw the same message.
  for (std::int32_t const value : {0, 11}) {
    EXPECT_EQ(thrown<std::runtime_error>([&] { getRelevantSubcollectionTypes(G{value}); }),
              "culling_helper::getRelevantSubcollectionTypes: Unknown "
              "SmartSelectionRelevantGroupings");
  }
}

TEST(CullingEngineFailureTest, EveryFailedCallNamesItsFunction) {
  // An ErrorWithCode keeps the message and the engine function name apart: what() gives only the
  // message.
  ErrorWithCode const error(StatusCodes{203}, "it broke", "qor::tessiv::api::getAnnotations");
  EXPECT_STREQ(error.what(), "it broke");
  EXPECT_EQ(error.apiFunctionName(), "qor::tessiv::api::getAnnotations");

  // Each helper below fails at its first engine call, so the returned name shows which engine
  // function that helper reaches first.
  EXPECT_EQ(failedFunction([] { customIdsToFileUrisVector({1}); }),
            "qor::tessiv::api::getFileUrisByIds");
  EXPECT_EQ(failedFunction([] { getEntireImageRegionId(); }),
            "qor::tessiv::api::getEntireImageRegionId");
  EXPECT_EQ(
      failedFunction([] { convertRelativeToAbsoluteThreshold(0.5F, "FaceIdentityExtractor"); }),
      "qor::tessiv::api::convertDistanceLimit");
  // With a known feature the threshold lookup gets past the feature check and on to the engine
  // conversion, unlike the unknown feature above, which throws before.
  EXPECT_EQ(failedFunction([] { determineVisualSimilarityClusteringThreshold(everyGrouping()); }),
            "qor::tessiv::api::convertDistanceLimit");
  std::vector<CullingCluster> clusters = {cluster(Type::PEOPLE, {1})};
  EXPECT_EQ(failedFunction([&] {
              clusterPhotosWithTessivEngine({1, 2}, "FaceRegionSegmenter", "FaceIdentityExtractor",
                                            0.5F, "Person", Type::PEOPLE, 0, true, true, 12,
                                            clusters);
            }),
            "qor::tessiv::api::clusterImages");
  // A failed clustering leaves the output list as it was, with no partial cluster appended.
  EXPECT_EQ(clusters.size(), 1U) << "nothing appended";
  EXPECT_EQ(failedFunction([&] {
              clusterPhotosByAnnotation({1}, {"file:///a.jpg"}, {"sky"}, 0, Language::ENGLISH, 7,
                                        clusters);
            }),
            "qor::tessiv::api::getAnnotations");
  EXPECT_EQ(failedFunction([&] {
              clusterPhotosBySequence({1}, {100}, 10, 0, Language::ENGLISH, 7, clusters);
            }),
            "qor::tessiv::api::clusterTimestamps");
  // One id with one uri passes the length check, so the call gets as far as the engine.
  EXPECT_EQ(failedFunction([] { rejectPhotos({1}, {"file:///a.jpg"}, {}); }),
            "qor::tessiv::api::getRecommendedTags");
}

// Each clustering and rejection helper compares its list lengths first and throws a runtime_error
// before any engine call; the message gives the other list's count, then the id count.
TEST(CullingEngineFailureTest, LengthsAreCheckedBeforeTheEngine) {
  std::vector<CullingCluster> clusters;
  // One uri for two ids reads "(1 VS 2".
  EXPECT_EQ(thrown<std::runtime_error>([&] {
              clusterPhotosByAnnotation({1, 2}, {"a"}, {}, 0, Language::ENGLISH, 7, clusters);
            }),
            "Number of fileUris does not match number of CustomIds (1 VS 2");
  EXPECT_EQ(thrown<std::runtime_error>([&] {
              clusterPhotosByDate({1}, {1, 2, 3}, CaptureDateInterval::DAY, 0, Language::ENGLISH, 7,
                                  clusters);
            }),
            "Number of timestamps does not match number of CustomIds (3 VS 1");
  // An empty timestamp list against one id is a mismatch too, not an empty result.
  EXPECT_EQ(thrown<std::runtime_error>(
                [&] { clusterPhotosBySequence({1}, {}, 10, 0, Language::ENGLISH, 7, clusters); }),
            "Number of timestamps does not match number of CustomIds (0 VS 1");
  // No ids with one uri still fails the check.
  EXPECT_EQ(thrown<std::runtime_error>([] { rejectPhotos({}, {"a"}, {}); }),
            "Number of fileUris does not match number of CustomIds (1 VS 0");
}

// From the cases: sharpness below 0.02 rejects and 0.02 does not; all_eyes_closed rejects even at
// 0.0; overexposed rejects at 0.1 but not at 0.09; underexposed rejects at 0.3 but not at 0.24.
// Only the first tag of a name counts, names match case-sensitively, and a photo with no tags is
// kept.
TEST(CullingRejectionTest, RulesTestTheFirstTagOfTheirNameAgainstTheirThreshold) {
  model::CullingConfigurationRejections all;
  all.setRejectBlurred(true);
  all.setRejectClosedEyes(true);
  all.setRejectBadExposure(true);
  model::CullingConfigurationRejections const none;
  struct Case {
    char const* name;
    StoredTags tags;
    bool rejected;
  };
  // clang-format off
  std::vector<Case> const cases = {
      {"blurred",                  {{"sharpness", "", 0.019F}},                           true},
      {"sharp enough",             {{"sharpness", "", 0.02F}},                            false},
      {"eyes closed at 0",         {{"all_eyes_closed", "", 0.0F}},                       true},
      {"overexposed below, under", {{"overexposed", "", 0.05F}, {"underexposed", "", 0.3F}}, true},
      {"exposure below both",      {{"overexposed", "", 0.09F}, {"underexposed", "", 0.24F}}, false},
      {"overexposed at 0.1",       {{"overexposed", "", 0.1F}},                           true},
      {"first entry only",         {{"sharpness", "", 0.5F}, {"sharpness", "", 0.0F}},    false},
      {"no tags",                  {},                                                    false},
      {"other names",              {{"Sharpness", "", 0.0F}, {"sky", "", 1.0F}},          false},
  };
  // clang-format on
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isRejected(c.tags, all), c.rejected);
    // A default rejections object has every rule off and rejects none of the cases.
    EXPECT_FALSE(isRejected(c.tags, none));
  }
  model::CullingConfigurationRejections onlyBlur;
  onlyBlur.setRejectBlurred(true);
  // With only the blur rule on, eye and exposure tags are ignored however high, and with no
  // sharpness tag there is nothing to reject for blur.
  EXPECT_FALSE(isRejected({{"all_eyes_closed", "", 1.0F}, {"overexposed", "", 1.0F}}, onlyBlur));
}

TEST(CullingSelectionTest, NothingToSelectOrAnUnknownGroupingNeedsNoEngine) {
  testing::LogCapture log("log");
  CullingConfigurationSmartSelection selection;
  // Photos 1 and 2 are both in the REJECTED cluster, so nothing is left to choose from, and each
  // value of replace returns an empty "Selected" cluster without reaching the engine.
  std::vector<CullingCluster> const allRejected = {
      cluster(Type::PEOPLE, {1, 2}), cluster(Type::SELECTED, {2}), cluster(Type::REJECTED, {2, 1})};
  for (bool const replace : {false, true}) {
    CullingCluster const selected =
        performAutoCullingWithTessivEngine(allRejected, selection, replace);
    EXPECT_EQ(selected, CullingCluster("Selected", Type::SELECTED, {}, {}, false));
  }
  // That early return writes nothing to the captured log.
  EXPECT_EQ(log.text(), "");
  // The unknown grouping throws from getRelevantSubcollectionTypes even with a selectable photo,
  // before the engine is needed.
  selection.setRelevantGroupings(SmartSelectionRelevantGroupings{11});
  EXPECT_EQ(
      thrown<std::runtime_error>([&] {
        performAutoCullingWithTessivEngine({cluster(Type::CONTENT, {1})}, selection, true);
      }),
      "culling_helper::getRelevantSubcollectionTypes: Unknown SmartSelectionRelevantGroupings");
}

TEST(CullingSelectionTest, AnEmptyNameSetIsLoggedAsADash) {
  testing::LogCapture log("log");
  InputCollections const collections = {{{"a"}, {"b", "c"}}, {{"a"}}};
  // Each collection is logged by its entry count; the empty regions collection logs 0, and a
  // non-empty name set is listed in brackets.
  logAutoCullingInput(collections, {}, {}, {"smile"});
  // Searched for rather than compared, since the captured text may hold more than this line.
  EXPECT_NE(log.text().find("CullingHelper: performAutoCullingWithTessivEngine: "
                            "#inputCollections: [2, 1], annotations: -, "
                            "#inputCollectionsWithRegions: 0, annotationsWithRegions: [smile]"),
            std::string::npos)
      << log.text();
}

// --- Capture date -------------------------------------------------------------

// Local times of May 2023 under a fixed rule of central European time, in
// force (+2 hours) then; the rule needs no time-zone files.
class CaptureDateTest : public ::testing::Test {
 protected:
  // Saves whether TZ was set and its value, so TearDownTestSuite can restore it or unset it when
  // it was absent; tzset makes the C library reread TZ before any localtime conversion.
  static void SetUpTestSuite() {
    char const* const old = std::getenv("TZ");
    saved_ = old == nullptr ? std::string() : old;
    hadZone_ = old != nullptr;
    // A POSIX rule: standard time CET one hour east of UTC, summer time CEST from the last Sunday
    // of March until the last Sunday of October at 03:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  static void TearDownTestSuite() {
    if (hadZone_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // The capture time of day `day` of May 2023 at hh:mm:ss local time.
  static std::uint32_t may(int day, int hour, int minute, int second = 0) {
    // 1682899200 is 2023-05-01 00:00 UTC, and subtracting two hours turns a summer local time into
    // UTC: may(4, 14, 40) is 1682899200 + 3*86400 + 12*3600 + 40*60.
    constexpr std::int64_t kMay1Utc = 1682899200;
    return static_cast<std::uint32_t>(kMay1Utc + (day - 1) * 86400 + (hour - 2) * 3600 +
                                      minute * 60 + second);
  }

  static std::vector<std::string> namesOf(std::vector<CullingCluster> const& clusters) {
    std::vector<std::string> names;
    for (CullingCluster const& c : clusters) names.push_back(c.name());
    return names;
  }

  static std::vector<CullingCluster> grouped(std::vector<std::uint32_t> const& times,
                                             CaptureDateInterval interval,
                                             std::uint32_t minimumClusterSize = 0) {
    std::vector<std::uint64_t> ids;
    // Photo ids are 1-based positions in the times list, so an expected id list names inputs by
    // position.
    for (std::size_t i = 0; i < times.size(); ++i) ids.push_back(i + 1);
    std::vector<CullingCluster> clusters;
    // The 7 and ENGLISH are the same for every call; every expected name below ends in " #7".
    clusterPhotosByDate(ids, times, interval, minimumClusterSize, Language::ENGLISH, 7, clusters);
    return clusters;
  }

  static inline std::string saved_;
  static inline bool hadZone_ = false;
};

TEST_F(CaptureDateTest, IntervalsNameTheirGroups) {
  // The photos are at 14:40, 14:31 and 10:05 on 4 May; groups come out earliest first, each named
  // by the start of its bucket, so 14:40 and 14:31 share the 14:30 bucket at fifteen and thirty
  // minutes, the 14:00 hour and the 12:00 half day, while at time of day 10:05 is Morning and
  // 14:31 Afternoon.
  std::vector<std::uint32_t> const times = {may(4, 14, 40), may(4, 14, 31), may(4, 10, 5)};
  // clang-format off
  std::vector<std::pair<CaptureDateInterval, std::vector<std::string>>> const table = {
      {CaptureDateInterval::FIFTEEN_MINUTES, {"2023-05-04 10:00 #7", "2023-05-04 14:30 #7"}},
      {CaptureDateInterval::THIRTY_MINUTES,  {"2023-05-04 10:00 #7", "2023-05-04 14:30 #7"}},
      {CaptureDateInterval::HOUR,            {"2023-05-04 10:00 #7", "2023-05-04 14:00 #7"}},
      {CaptureDateInterval::HALF_DAY,        {"2023-05-04 00:00 #7", "2023-05-04 12:00 #7"}},
      {CaptureDateInterval::DAY,             {"2023-05-04 #7"}},
      {CaptureDateInterval::MONTH,           {"2023-05 #7"}},
      {CaptureDateInterval::TIME_OF_DAY,     {"2023-05-04 - 1 - Morning #7",
                                              "2023-05-04 - 2 - Afternoon #7"}},
  };
  // clang-format on
  for (auto const& [interval, names] : table) {
    SCOPED_TRACE(static_cast<int>(interval));
    EXPECT_EQ(namesOf(grouped(times, interval)), names);
  }
  std::vector<CullingCluster> const thirty = grouped(times, CaptureDateInterval::THIRTY_MINUTES);
  // Within a group photos keep input order: 14:40 was given before 14:31, so the ids are 1, 2.
  EXPECT_EQ(thirty[1], CullingCluster("2023-05-04 14:30 #7", Type::CAPTURE_DATE, {1, 2}, {}, false))
      << "photos in input order";
}

TEST_F(CaptureDateTest, NightBelongsToTheDayBeforeAndCountsRestartPerDate) {
  // 23:50 on 3 May and 00:10 and 02:10 on 4 May, photos 1, 2 and 4, make up one Night group of 3
  // May; 09:00 on 5 May counts as Early morning, unlike the Morning of 10:05 above.
  std::vector<std::uint32_t> const times = {may(3, 23, 50), may(4, 0, 10),  may(3, 15, 0),
                                            may(4, 2, 10),  may(4, 14, 30), may(5, 9, 0)};
  // Day grouping still gives three dates, since 14:30 on 4 May and 09:00 on 5 May sit on their own
  // dates.
  EXPECT_EQ(namesOf(grouped(times, CaptureDateInterval::DAY)),
            (std::vector<std::string>{"2023-05-03 #7", "2023-05-04 #7", "2023-05-05 #7"}));
  std::vector<CullingCluster> const byTime = grouped(times, CaptureDateInterval::TIME_OF_DAY);
  EXPECT_EQ(namesOf(byTime),
            (std::vector<std::string>{"2023-05-03 - 1 - Afternoon #7", "2023-05-03 - 2 - Night #7",
                                      "2023-05-04 - 1 - Afternoon #7",
                                      "2023-05-05 - 1 - Early morning #7"}));
  // The Night group lists its photos in input order, not by time.
  EXPECT_EQ(byTime[1].photoIds(), (Ids{1, 2, 4}));
  // A group below the minimum size uses up no count.
  EXPECT_EQ(namesOf(grouped(times, CaptureDateInterval::TIME_OF_DAY, 2)),
            (std::vector<std::string>{"2023-05-03 - 1 - Night #7"}));
  // No photos give no clusters.
  EXPECT_TRUE(grouped({}, CaptureDateInterval::DAY).empty());
}

// The calendar fields came from localtime's one shared buffer, so a grouping
// on another thread could hand a request the fields of someone else's photo.
TEST_F(CaptureDateTest, GroupingsOnSeveralThreadsEqualOneThreads) {
  // Eight inputs of 200 times each, spread over days 1 to 28, every hour and many minutes, so the
  // threads convert many different calendar fields at once.
  std::vector<std::vector<std::uint32_t>> inputs;
  for (int t = 0; t < 8; ++t) {
    std::vector<std::uint32_t> times;
    for (int i = 0; i < 200; ++i)
      times.push_back(may(1 + (t * 3 + i) % 28, (i * 7 + t) % 24, i % 60));
    inputs.push_back(times);
  }
  std::vector<std::vector<CullingCluster>> expected;
  // The expected results are computed on this thread alone, before any worker starts.
  for (auto const& times : inputs)
    expected.push_back(grouped(times, CaptureDateInterval::TIME_OF_DAY));
  std::vector<int> mismatches(inputs.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < inputs.size(); ++t) {
    // Each thread counts only in its own slot, with t captured by value, so the counts need no
    // lock; 50 rounds widen the chance that conversions overlap.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        if (grouped(inputs[t], CaptureDateInterval::TIME_OF_DAY) != expected[t]) ++mismatches[t];
      }
    });
  }
  // Every thread is joined before the counts are read.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(inputs.size(), 0));
}

}  // namespace
}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper
