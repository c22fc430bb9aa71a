// The culling request handlers, made from the server's table rows and called
// as a worker calls them (one start over HTTP with hex frames), over the real
// engine through its API and a server database in a temporary folder. The
// engine is one per process, so every scenario runs in a child process.

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "Codec.hpp"
#include "HandlerEngineSupport.hpp"
#include "HttpClient.hpp"
#include "InProcessServer.hpp"
#include "qor/lrplugin/algorithm/codecs/Hex.hpp"
#include "qor/lrplugin/database/operations/AddCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/AdjustCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingClustersOperation.hpp"
#include "qor/lrplugin/database/results/CullingClustersResult.hpp"
#include "qor/lrplugin/request_handling/Worker.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCullingSmartSelection.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerVerifyCullingProject.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/responses/AllResponses.hpp"
#include "qor/testing/RawDb.hpp"

namespace qor::lrplugin::testing {
namespace {

using namespace request_handling;
using model::CullingCluster;
using model::CullingConfiguration;
using qor::tessiv::testing::inChildProcess;
using qor::tessiv::testing::storePhoto;
using qor::tessiv::testing::wholeImageRegion;
using Type = model::CullingSubcollectionType;
using Ids = std::vector<int>;
namespace hex = algorithm::codecs::hex;

std::string uriOf(int id) { return "file:///p/" + std::to_string(id) + ".jpg"; }

// A project "trip" (id 5) of photos 1 to 6: people "P" {1 (region 11), 2
// (region 12)}, content "Sky" {3, 4}, content "Dog" {5}, "Rejected" {6},
// "Selected" {1, 3}.
std::vector<CullingCluster> storedClusters() {
  // Region ids pair a photo with its face region, so P holds photo 1 on region 11 and photo 2 on
  // region 12. The same list seeds storeProject and is sent back unchanged by the verification
  // tests, where it must read as "nothing differs".
  return {CullingCluster("P", Type::PEOPLE, {1, 2}, {{1, 11}, {2, 12}}, false),
          CullingCluster("Sky", Type::CONTENT, {3, 4}, {}, false),
          CullingCluster("Dog", Type::CONTENT, {5}, {}, false),
          CullingCluster("Rejected", Type::REJECTED, {6}, {}, false),
          CullingCluster("Selected", Type::SELECTED, {1, 3}, {}, false)};
}

// Content grouping by the single annotation "sky". Every photo that run registers carries that
// tag, so this is the baseline that storeProject saves and that each adjustment changes one
// setting of.
CullingConfiguration contentConfiguration() {
  CullingConfiguration configuration;
  model::CullingConfigurationGrouping grouping;
  grouping.setGroupByContent(true);
  grouping.setContentAnnotations({"sky"});
  configuration.setGrouping(grouping);
  return configuration;
}

// Each test reaches the handlers through `records` and checks the server database file both
// through the handlers' own connection and through raw SQL.
class CullingHandlersTest : public HandlerEngineTest {
 protected:
  // Runs `body` in a child process with the engine started and photos 1 to
  // 6 registered, each tagged "sky" (confidence 0.1 per id).
  void run(std::function<void()> const& body) {
    // The lambda captures by reference, so the settings, storePhoto calls and body all run inside
    // the child. A crash or a stuck wait there does not take the test runner down.
    inChildProcess([&] {
      // The taggers whose stored tags the rejection reads (stand-ins).
      auto settings = handlerSettings();
      for (char const* tagger : {"BlurLevelTagger", "BrightnessTagger", "PortraitTagger"}) {
        settings.recommendationTaggers.push_back(tagger);
      }
      // People grouping turns its relative threshold into a distance limit.
      settings.thresholdsFiles["FaceIdentityExtractor"] = QOR_THRESHOLDS_FILE;
      startEngine(settings);
      // The sky confidence grows with the id: photo 1 gets 0.1 and photo 6 gets 0.6. Custom ids
      // equal the loop index, matching uriOf and the ids in storedClusters.
      for (int id = 1; id <= 6; ++id) {
        storePhoto({uriOf(id),
                    static_cast<unsigned long long>(id),
                    {{wholeImageRegion(), {qor::tessiv::testing::tag("sky", 0.1F * id)}}},
                    handlerPlugins()});
      }
      // The body runs only after all six photos are stored, so any handler it calls can resolve
      // ids 1 to 6.
      body();
    });
  }
  // Writes the project straight into the database, bypassing any handler, with photos 1 to 6 and
  // the five storedClusters. The OkayResult is not inspected, so a failed insert shows up only in
  // later assertions. Calling it twice with the same name and id is not done here;
  // ConsistencyCheckDeletesUnnamedProjects varies both.
  void storeProject(std::string const& name = "trip", unsigned id = 5,
                    CullingConfiguration const& configuration = contentConfiguration()) {
    database::OkayResult done;
    records.context.database->executeOperation(
        database::AddCullingProjectOperation(id, name, configuration, {1, 2, 3, 4, 5, 6},
                                             storedClusters()),
        done);
  }
  // Hands the request object directly to the handler of that type, with no encoding or HTTP. Only
  // the start test goes through the wire format.
  std::unique_ptr<BaseResponse> send(int type, BaseRequest const& request) {
    return records.ready(type)->handleRequest(request);
  }
  // Opens the server database file separately and returns the query's single value as text, so
  // counts come back as "0", not as 0.
  std::string sql(std::string const& query) {
    return qor::testing::RawDb(serverDatabase).value(query);
  }
  // Cluster name:photos of the project, by type and name.
  std::string storedRows() {
    // Each cluster becomes type number, name, colon and its photos, with "r" and the region id
    // appended when there is one. The concatenation follows type, then name. For the stored
    // project this gives "1P:1r11,2r12 2Dog:5 2Sky:3,4 6Rejected:6 7Selected:1,3". The query does
    // not filter by project, so it lists every stored cluster.
    return sql(
        "SELECT group_concat(c, ' ') FROM (SELECT c.culling_subcollection_type || c.name || ':' || "
        "coalesce((SELECT group_concat(photo_id || coalesce('r' || region_id, ''), ',') FROM "
        "culling_clusters_photos_relation r WHERE r.culling_cluster_id = c.id), '') AS c FROM "
        "culling_clusters c ORDER BY c.culling_subcollection_type, c.name)");
  }
  // Reads the clusters back through the same database operation the handlers use, unlike
  // storedRows, which uses raw SQL.
  std::vector<CullingCluster> clustersOf(std::string const& project) {
    database::CullingClustersResult result;
    records.context.database->executeOperation(database::GetCullingClustersOperation(project),
                                               result);
    return result.clusters();
  }
};

// Requests are not copied: each is made once and handed on by pointer.
std::shared_ptr<StartCullingRequest> startRequest(Ids const& photos,
                                                  std::vector<std::uint32_t> const& timestamps,
                                                  CullingConfiguration const& configuration) {
  // Project id 5 and name "trip" match storeProject's defaults, so the SQL checks can look for id
  // = 5 AND name = 'trip'. Photos and timestamps go in separately, and the handlers compare their
  // lengths.
  auto request = std::make_shared<StartCullingRequest>();
  request->setProjectId(5);
  request->setProjectName("trip");
  request->setLanguage(utility::localization::Language::ENGLISH);
  request->setAnnotationLanguage(utility::localization::Language::ENGLISH);
  request->setPhotoIds(photos);
  request->setTimestamps(timestamps);
  request->setConfiguration(configuration);
  return request;
}

// ---- start culling ------------------------------------------------------------

// The response of the whole server on `port` to `request`, sent as a hex
// frame.
std::shared_ptr<BaseResponse> exchange(std::uint16_t port, BaseRequest const& request) {
  // The body is sized for the hex prefix plus two hex digits per frame byte. For a 10-byte frame
  // that is the prefix length plus 20 characters.
  Frame const frame = encodeRequest(request);
  std::string body(hex::PREFIX.size() + 2 * frame.size(), '\0');
  hex::encode(frame.begin(), frame.end(), body.begin());
  // Any status other than 200 is recorded as a failure, but decoding still goes on. A non-frame
  // body then fails in the decode or in the dynamic_cast done by the caller.
  Reply const reply = post(port, body);
  EXPECT_EQ(reply.status, 200) << reply.body;
  // The reply is hex as well; decodedLength sizes the buffer from the text length before decode
  // fills it.
  Frame back(hex::decodedLength(reply.body.size()));
  hex::decode(reply.body.begin(), reply.body.end(), back.begin());
  return decodeResponse(back);
}

TEST_F(CullingHandlersTest, StartWithoutGroupingOverHttpStoresRejectedAndSelected) {
  run([&] {
    HandlerLog log;
    // No grouping is configured, so the only clusters are Rejected and Selected. These come from
    // the pre-rejected list {2} and the pre-selected list {2, 3}.
    auto const request = startRequest({1, 2, 3}, {10, 20, 30}, CullingConfiguration());
    request->setPreRejectedPhotoIds({2});
    request->setPreSelectedPhotoIds({2, 3});
    std::shared_ptr<BaseResponse> response;
    {
      // The text-prompt handler among the workers' reads its translator
      // from the program folder.
      ASSERT_EQ(chdir(QOR_PROGRAM_FOLDER), 0);
      // The server lives only inside this block, so it is torn down before the checks read the
      // database and the log.
      InProcessServer const server(newWorkerResources(records.context.database),
                                   request_handler::serverHandlerTables(), 4, 2);
      // The only test that exercises encodeRequest, the hex body, the HTTP post and decodeResponse
      // end to end.
      response = exchange(server.port(), *request);
    }
    auto const* clusters = dynamic_cast<CullingClustersResponse const*>(response.get());
    ASSERT_NE(clusters, nullptr);
    // Photo 2 was pre-selected and pre-rejected; it ends up only in Rejected, so Selected holds
    // just photo 3.
    EXPECT_EQ(
        clusters->clusters(),
        (std::vector<CullingCluster>{CullingCluster("Rejected", Type::REJECTED, {2}, {}, false),
                                     CullingCluster("Selected", Type::SELECTED, {3}, {}, false)}));
    // The log counts the request's lists: 3 photos, 1 pre-rejected and 2 pre-selected, before any
    // removal. The empty group-by list reflects the default configuration.
    EXPECT_EQ(log.infoCount("RequestHandlerStartCulling: project: \"5\", project: \"trip\", "
                            "photos: 3, pre-rejected: 1, pre-selected: 2, group by: []"),
              1)
        << log.info();
    EXPECT_EQ(log.infoCount("RequestHandlerStartCulling: clusters: 0, rejected: 1"), 1);
    EXPECT_EQ(log.infoCount("RequestHandlerStartCulling: selected: 1"), 1);
    // The default configuration is stored in serialized form under the request's id and name,
    // which lets a later adjustment compare against it.
    EXPECT_EQ(sql("SELECT configuration FROM culling_collections WHERE id = 5 AND name = 'trip'"),
              CullingConfiguration().serialize());
    EXPECT_EQ(sql("SELECT group_concat(photo_id) FROM culling_collections_photos_relation"),
              "1,2,3");
    // Only two cluster rows exist, numbered by type: REJECTED as 6 and SELECTED as 7.
    EXPECT_EQ(storedRows(), "6Rejected:2 7Selected:3");
  });
}

TEST_F(CullingHandlersTest, StartRefusalsStoreNothing) {
  run([&] {
    // Two configurations that need one timestamp per photo; each case below sends only two
    // timestamps for three photos.
    CullingConfiguration byDate;
    model::CullingConfigurationGrouping date;
    date.setGroupByCaptureDate(true);
    byDate.setGrouping(date);
    CullingConfiguration bySequence;
    model::CullingConfigurationGrouping sequence;
    sequence.setGroupBySequences(true);
    bySequence.setGrouping(sequence);
    struct Case {
      std::shared_ptr<StartCullingRequest> request;
      std::uint32_t code;
      std::string error;
    };
    // clang-format off
    std::vector<Case> const cases = {
      {startRequest({1, 2, 3}, {10, 20}, byDate),      3, "handleRequest: photos.size() != timestamps.size()"},
      {startRequest({1, 2, 3}, {10, 20}, bySequence),  1, "exception during grouping of photos: Number of timestamps does not match number of PhotoIDs (2 VS 3"},
      {startRequest({1, 42}, {10, 20}, CullingConfiguration()), 1, "exception during grouping of photos: Unable to determine fileUri for customId '42'. Image not registered?"},
    };
    // clang-format on
    for (Case const& c : cases) {
      // A fresh log per case, so hasError and the "[in ..." prefix check apply to this case alone.
      HandlerLog log;
      // A date refusal comes before any wait for a consistency check.
      records.changeHandlerStatus(
          [&](RequestHandlerStatus& s) { s.setCullingConsistencyCheckRunning(c.code == 3); });
      EXPECT_EQ(errorCodeOf(send(54, *c.request)), c.code) << c.error;
      EXPECT_NE(log.errors().find("[in RequestHandlerStartCulling::handleRequest:"),
                std::string::npos);
      EXPECT_TRUE(log.hasError(c.error)) << log.errors();
      // No case leaves a project row behind, so a refused start stores nothing even when grouping
      // had begun.
      EXPECT_EQ(sql("SELECT count(*) FROM culling_collections"), "0");
    }
  });
}

TEST_F(CullingHandlersTest, StartKeepsPhotosWithoutCaptureTimeOutOfDateGrouping) {
  run([&] {
    CullingConfiguration configuration;
    model::CullingConfigurationGrouping grouping;
    grouping.setGroupByCaptureDate(true);
    // Day-level buckets: the first two timestamps lie 100 seconds apart and fall in one day.
    grouping.setCaptureDateInterval(model::CaptureDateInterval::DAY);
    configuration.setGrouping(grouping);
    // 2023-05-04 noon UTC, twice, and a photo without capture time.
    HandlerLog log;
    auto const response =
        send(54, *startRequest({1, 2, 3}, {1683201600, 1683201700, 0}, configuration));
    auto const& clusters = as<CullingClustersResponse>(response).clusters();
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0].subcollectionType(), Type::CAPTURE_DATE);
    EXPECT_EQ(clusters[0].photoIds(), (Ids{1, 2}));
    EXPECT_EQ(clusters[1].name(), "Rejected");
    // Rejected and Selected come after the grouping clusters, even when empty.
    EXPECT_EQ(clusters[2].name(), "Selected");
  });
}

TEST_F(CullingHandlersTest, AStartWaitsForARunningConsistencyCheck) {
  run([&] {
    HandlerLog log;
    // The flag is raised before the handler is fetched, so the handler sees it from its first
    // check.
    records.changeHandlerStatus(
        [](RequestHandlerStatus& s) { s.setCullingConsistencyCheckRunning(true); });
    auto handler = records.ready(54);
    auto const request = startRequest({1}, {10}, CullingConfiguration());
    // The request and handler are captured by reference and outlive the future, because
    // answer.get() is called before the lambda's scope ends.
    auto answer = std::async(std::launch::async, [&] { return handler->handleRequest(*request); });
    // If the handler still runs after 350 ms, it counts as waiting. A handler that ignored the
    // flag would have answered by then.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(350)), std::future_status::timeout);
    EXPECT_EQ(log.infoCount("RequestHandlerStartCulling: Wait for culling consistency check"), 1);
    // Lowering the flag is what releases the wait; the answer must then arrive on its own.
    records.changeHandlerStatus(
        [](RequestHandlerStatus& s) { s.setCullingConsistencyCheckRunning(false); });
    // With no grouping, the two clusters are the always-present Rejected and Selected.
    EXPECT_EQ(as<CullingClustersResponse>(answer.get()).clusters().size(), 2u);
    EXPECT_EQ(
        log.infoCount("RequestHandlerStartCulling: Done waiting for culling consistency check"), 1);
  });
}

// ---- project queries, renaming, clean-up, consistency check -------------------

TEST_F(CullingHandlersTest, QueriesAndRenaming) {
  // Before anything is stored, the configuration query fails with code 124 and the project list is
  // empty. Both are then repeated with two projects stored.
  run([&] {
    HandlerLog log;
    GetCullingProjectConfigurationRequest configuration;
    configuration.setProjectName("trip");
    // Code 124 is tied to the database message below about the unknown project.
    EXPECT_EQ(errorCodeOf(send(59, configuration)), 124u);
    EXPECT_TRUE(
        log.hasError("Unknown culling project in GetCullingConfigurationOperation: \"trip\""))
        << log.errors();
    EXPECT_TRUE(
        as<CullingProjectsResponse>(send(60, GetCullingProjectsRequest())).projects().empty());

    storeProject("trip");
    database::OkayResult done;
    // A second project with no photos or clusters, stored under id 2, so the listing has to sort
    // or order by id.
    records.context.database->executeOperation(
        database::AddCullingProjectOperation(2, "alps", CullingConfiguration(), {}, {}), done);
    EXPECT_EQ(as<CullingConfigurationResponse>(send(59, configuration)).configuration(),
              contentConfiguration());
    // Projects come back as id and name pairs, with id 2 ahead of id 5.
    EXPECT_EQ(as<CullingProjectsResponse>(send(60, GetCullingProjectsRequest())).projects(),
              (std::vector<model::CullingProjectInfo>{{2, "alps"}, {5, "trip"}}));

    // Sent back as stored, nothing differs; after the rename type 2 does.
    VerifyCullingProjectRequest verify;
    verify.setProjectName("trip");
    verify.setClusters(storedClusters());
    // The clusters exactly as stored give an empty list of changed subcollection types.
    EXPECT_TRUE(as<VerifiedCullingProjectResponse>(send(57, verify)).subcollectionTypes().empty());
    RenameCullingClusterRequest rename;
    rename.setProjectName("trip");
    rename.setSubcollectionType(Type::CONTENT);
    rename.setOldName("Sky");
    // Renaming Sky to its own name is accepted and still sets the renamed flag. From then on,
    // verification reports CONTENT as changed even though the photos match.
    rename.setNewName("Sky");
    ASSERT_NE(dynamic_cast<OkayResponse const*>(send(67, rename).get()), nullptr);
    EXPECT_EQ(sql("SELECT renamed FROM culling_clusters WHERE name = 'Sky'"), "1");
    EXPECT_EQ(as<VerifiedCullingProjectResponse>(send(57, verify)).subcollectionTypes(),
              std::vector<Type>{Type::CONTENT});
    // No cluster of that name: still Okay, nothing changed.
    rename.setOldName("sky");
    rename.setNewName("Cloud");
    ASSERT_NE(dynamic_cast<OkayResponse const*>(send(67, rename).get()), nullptr);
    EXPECT_EQ(sql("SELECT count(*) FROM culling_clusters WHERE name = 'Cloud'"), "0");
  });
}

// A rename to a name another cluster of its type had was stored as two rows
// that read back as one cluster, so verification, clean-up and the smart
// selection took two clusters for one; it is refused and changes nothing.
TEST_F(CullingHandlersTest, ARenameToANameItsTypeHasIsRefused) {
  // Dog and Sky are both CONTENT clusters, so renaming Dog to Sky would give one type two clusters
  // with the same name.
  run([&] {
    storeProject();
    // A snapshot of every row, to prove the refusal writes nothing.
    std::string const before = storedRows();
    RenameCullingClusterRequest rename;
    rename.setProjectName("trip");
    rename.setSubcollectionType(Type::CONTENT);
    rename.setOldName("Dog");
    rename.setNewName("Sky");
    HandlerLog log;
    // The handler's own failure answer: code 1, no second code, no message.
    auto const response = send(67, rename);
    auto const& refusal = as<ErrorResponse>(response);
    // Error code 1, second code 0 and an empty message.
    EXPECT_EQ(refusal.errorCode(), 1u);
    EXPECT_EQ(refusal.secondCode(), 0u);
    EXPECT_EQ(refusal.message(), "");
    EXPECT_TRUE(
        log.hasError("handleRequest: the subcollection has a cluster of that name already: "
                     "\"Sky\""))
        << log.errors();
    // Rows and renamed flags stay as they were.
    EXPECT_EQ(storedRows(), before);
    EXPECT_EQ(sql("SELECT count(*) FROM culling_clusters WHERE renamed = 1"), "0");
    // A name of another type, or the cluster's own name, is free.
    for (char const* free : {"P", "Dog"}) {
      rename.setNewName(free);
      EXPECT_NE(dynamic_cast<OkayResponse const*>(send(67, rename).get()), nullptr) << free;
      rename.setOldName(free);
    }
    EXPECT_EQ(clustersOf("trip").size(), storedClusters().size());
  });
}

TEST_F(CullingHandlersTest, CleanUpDeletesTheUnlistedClustersOfOneType) {
  run([&] {
    storeProject();
    database::OkayResult done;
    // Replaces the content clusters with Sky, Dog and a third cluster, Cat, holding photo 6.
    // Deletion then has more than one unlisted cluster to remove.
    records.context.database->executeOperation(
        database::AdjustCullingProjectOperation(
            "trip", contentConfiguration(),
            {CullingCluster("Sky", Type::CONTENT, {3, 4}, {}, false),
             CullingCluster("Dog", Type::CONTENT, {5}, {}, false),
             CullingCluster("Cat", Type::CONTENT, {6}, {}, false)}),
        done);
    HandlerLog log;
    CleanUpCullingSubcollectionRequest request;
    request.setProjectName("trip");
    request.setSubcollectionType(Type::CONTENT);
    // Tree is not stored, P belongs to PEOPLE and Dog appears twice. Only the stored content names
    // the request lists survive.
    request.setClusterNames({"Tree", "Dog", "P", "Dog"});
    EXPECT_EQ(as<CullingClusterNamesResponse>(send(68, request)).clusterNames(),
              (std::vector<std::string>{"Dog", "Dog"}));
    // Sky and Cat are the unlisted content clusters, so two are deleted. CONTENT appears as
    // subcollection 2.
    EXPECT_EQ(log.infoCount("RequestHandlerCleanUpCullingSubcollection: Delete 2 cluster from "
                            "project \"trip\", subcollection 2"),
              1)
        << log.info();
    // Only Dog remains under type 2; the clusters of other types are untouched.
    EXPECT_EQ(storedRows(), "1P:1r11,2r12 2Dog:5 6Rejected:6 7Selected:1,3");
  });
}

TEST_F(CullingHandlersTest, ConsistencyCheckDeletesUnnamedProjects) {
  run([&] {
    HandlerLog log;
    CullingConsistencyCheckRequest request;
    request.setProjectNames({"trip", "unknown"});
    // With no projects stored, the check reports false and logs that it has nothing to do.
    EXPECT_FALSE(as<FlagResponse>(send(61, request)).flag());
    EXPECT_EQ(log.infoCount("RequestHandlerCullingConsistencyCheck: Nothing to do (0 culling "
                            "projects)"),
              1);
    storeProject("trip");
    // A second project whose name differs from "trip" only in case, under id 6. It is not among
    // the listed names, so the check deletes it.
    storeProject("Trip", 6);
    EXPECT_TRUE(as<FlagResponse>(send(61, request)).flag());
    EXPECT_EQ(
        log.infoCount("RequestHandlerCullingConsistencyCheck: Delete 1 / 2 old culling projects"),
        1);
    EXPECT_EQ(log.infoCount("RequestHandlerCullingConsistencyCheck: done"), 1);
    EXPECT_EQ(sql("SELECT group_concat(name) FROM culling_collections"), "trip");
    // Of the ten cluster rows, "Trip"'s five are gone and trip's five remain.
    EXPECT_EQ(sql("SELECT count(*) FROM culling_clusters"), "5") << "the deleted project's went";
    // The running flag is lowered again after a successful check.
    EXPECT_FALSE(records.handlerStatus().cullingConsistencyCheckRunning());
  });
}

// A check whose database failed left its flag raised, and every later start
// of culling waited for ever.
TEST_F(CullingHandlersTest, AFailedConsistencyCheckClearsItsFlag) {
  // This runs without run(), so no child process and no engine. Only the handler status and the
  // database pointer take part.
  HandlerLog log;
  // Points the handlers at a database file in a folder that does not exist.
  records.context.database = std::make_shared<database::Database>("/nonexistent/s.db", false);
  auto const response = records.ready(61)->handleRequest(CullingConsistencyCheckRequest());
  // The check answers with an ErrorResponse, and the flag must still come down. Otherwise later
  // starts would wait on it.
  EXPECT_NE(dynamic_cast<ErrorResponse const*>(response.get()), nullptr);
  EXPECT_FALSE(records.handlerStatus().cullingConsistencyCheckRunning());
}

// ---- verification ---------------------------------------------------------------

TEST_F(CullingHandlersTest, VerificationComparesWithTheStoredProject) {
  run([&] {
    storeProject();
    // Sends the clusters for a project and casts the answer. check turns on the extended-analysis
    // check, and project names the stored project to compare with.
    auto const verify = [&](std::vector<CullingCluster> const& clusters, bool check = false,
                            std::string const& project = "trip") {
      VerifyCullingProjectRequest request;
      request.setProjectName(project);
      request.setCheckExtendedAnalysis(check);
      request.setClusters(clusters);
      return as<VerifiedCullingProjectResponse>(send(57, request));
    };
    // The stored clusters in another photo order: nothing differs.
    std::vector<CullingCluster> shown = storedClusters();
    // Swaps P's photo order and drops its regions. Neither counts as a difference.
    shown[0] = CullingCluster("P", Type::PEOPLE, {2, 1}, {}, false);
    VerifiedCullingProjectResponse same = verify(shown);
    EXPECT_EQ(same.projectPhotoIds(), (Ids{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(same.subcollectionTypes().empty());
    EXPECT_TRUE(same.changedPhotoIds().empty());
    EXPECT_TRUE(same.photoIdsNotInProject().empty());
    // The clusters in the answer are rebuilt from storage, regions included. Sorting both sides by
    // type and name makes the comparison ignore the order in which the handler returns them.
    std::vector<CullingCluster> rebuilt = same.clusters();
    std::vector<CullingCluster> stored = storedClusters();
    auto const byName = [](CullingCluster const& a, CullingCluster const& b) {
      return std::make_pair(a.subcollectionType(), a.name()) <
             std::make_pair(b.subcollectionType(), b.name());
    };
    std::sort(rebuilt.begin(), rebuilt.end(), byName);
    std::sort(stored.begin(), stored.end(), byName);
    EXPECT_EQ(rebuilt, stored) << "stored order and regions";

    // Photo 4 moves from Sky to Dog, photo 2 from P to a new person Q, 9 is new.
    shown = {CullingCluster("P", Type::PEOPLE, {1}, {}, false),
             CullingCluster("Q", Type::PEOPLE, {2, 9}, {}, false),
             CullingCluster("Sky", Type::CONTENT, {3}, {}, false),
             CullingCluster("Dog", Type::CONTENT, {5, 4, 9}, {}, false),
             CullingCluster("Rejected", Type::REJECTED, {6}, {}, false),
             CullingCluster("Selected", Type::SELECTED, {1, 3}, {}, false)};
    // Photo 9 was never in the project, so it is reported as not in the project and dropped from
    // Dog. Q has no stored cluster, so it is left out of the answer.
    VerifiedCullingProjectResponse moved = verify(shown);
    EXPECT_EQ(moved.photoIdsNotInProject(), Ids{9});
    std::vector<Type> changed = moved.subcollectionTypes();
    std::sort(changed.begin(), changed.end());
    // PEOPLE changed because photo 2 moved to Q, and CONTENT because photo 4 moved to Dog.
    // REJECTED and SELECTED are unchanged.
    EXPECT_EQ(changed, (std::vector<Type>{Type::PEOPLE, Type::CONTENT}));
    EXPECT_TRUE(moved.changedPhotoIds().empty()) << "Q has no stored counterpart";
    for (CullingCluster const& c : moved.clusters()) {
      if (c.name() == "Dog") {
        // Dog keeps the photo order sent, minus 9: {5, 4}.
        EXPECT_EQ(c.photoIds(), (Ids{5, 4}));
      }
      if (c.name() == "Sky") {
        EXPECT_EQ(c.photoIds(), (Ids{3}));
      }
      if (c.name() == "P") {
        EXPECT_EQ(c.photoIds(), (Ids{1}));
      }
      EXPECT_NE(c.name(), "Q");
    }
    // Moved into a stored person cluster: listed once, in no cluster.
    shown[0] = CullingCluster("P", Type::PEOPLE, {1, 2, 5, 9}, {}, false);
    shown.push_back(CullingCluster("P", Type::PEOPLE, {5}, {}, false));
    VerifiedCullingProjectResponse people = verify(shown);
    EXPECT_EQ(people.changedPhotoIds(), (Ids{5}));
    for (CullingCluster const& c : people.clusters()) {
      if (c.name() == "P") {
        EXPECT_EQ(c.photoIds(), (Ids{1, 2}));
      }
    }

    // Unknown project: every photo new, every type changed.
    VerifiedCullingProjectResponse unknown = verify(storedClusters(), false, "nope");
    EXPECT_TRUE(unknown.projectPhotoIds().empty());
    EXPECT_TRUE(unknown.clusters().empty());
    EXPECT_EQ(unknown.photoIdsNotInProject(), (Ids{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(unknown.subcollectionTypes().size(), 4u);
  });
}

// No photo here has results of the extended-analysis taggers: every known
// photo lacks it, is listed and is left out of its stored cluster, but a
// photo moved in from elsewhere stays; a new photo is never asked about.
TEST_F(CullingHandlersTest, VerificationListsPhotosLackingTheExtendedAnalysis) {
  // Dog's photo 5 is claimed by Sky, and Dog is sent empty.
  run([&] {
    storeProject();
    HandlerLog log;
    VerifyCullingProjectRequest request;
    request.setProjectName("trip");
    request.setCheckExtendedAnalysis(true);
    request.setClusters({CullingCluster("Sky", Type::CONTENT, {3, 4, 5, 77}, {}, false),
                         CullingCluster("Dog", Type::CONTENT, {}, {}, false)});
    auto const response = as<VerifiedCullingProjectResponse>(send(57, request));
    // Every photo known to the project is listed: 3 and 4 from Sky, and 5 from Dog. Photo 77 is
    // new and is never checked.
    EXPECT_EQ(response.photoIdsMissingExtendedAnalysis(), (Ids{3, 4, 5}));
    EXPECT_EQ(response.photoIdsNotInProject(), Ids{77});
    for (CullingCluster const& c : response.clusters()) {
      if (c.name() == "Sky") {
        // 3 and 4 are left out of their stored cluster, Sky. 5 was moved in from Dog and stays.
        EXPECT_EQ(c.photoIds(), Ids{5});
      }
    }
    // A missing extended analysis is reported in the answer, not logged as an error.
    EXPECT_EQ(log.errors(), "");
  });
}

TEST(VerificationListsTest, ComparePhotoListsAndAddPhotos) {
  using request_handler::addPhotos;
  using request_handler::comparePhotoLists;
  // clang-format off
  struct Case { Ids first; Ids second; Ids difference; };
  // Each occurrence in the second list removes one occurrence from the first, and what is left
  // comes back sorted. For {5, 5, 5, 1} minus {5} that gives {1, 5, 5}. Removing more copies than
  // exist, as in {4, 4} minus {4, 4, 4}, gives an empty list.
  for (Case const& c : std::vector<Case>{
         {{3, 1, 2},       {2},       {1, 3}},
         {{5, 5, 5, 1},    {5},       {1, 5, 5}},
         {{},              {1},       {}},
         {{4, 4},          {4, 4, 4}, {}}}) {
    EXPECT_EQ(comparePhotoLists(c.first, c.second), c.difference);
  }
  // clang-format on
  Ids target = {7};
  // Photos are appended in order, skipping any already in the target (7), repeats (the second 3)
  // and those in the third list (2). The target {7} thus becomes {7, 3, 1}.
  addPhotos({3, 7, 1, 3, 2}, target, {2});
  EXPECT_EQ(target, (Ids{7, 3, 1}));
}

// ---- adjustment -------------------------------------------------------------------

std::shared_ptr<AdjustCullingRequest> adjustRequest(
    CullingConfiguration const& configuration, std::vector<std::uint32_t> const& timestamps = {}) {
  // Always names "trip" and photos 1 to 6, the project storeProject saves. Timestamps default to
  // none, which is enough as long as the configuration needs no capture time.
  auto request = std::make_shared<AdjustCullingRequest>();
  request->setProjectName("trip");
  request->setLanguage(utility::localization::Language::ENGLISH);
  request->setAnnotationLanguage(utility::localization::Language::ENGLISH);
  request->setPhotoIds({1, 2, 3, 4, 5, 6});
  request->setTimestamps(timestamps);
  request->setConfiguration(configuration);
  return request;
}

TEST_F(CullingHandlersTest, AdjustmentOfAnUnknownOrUnchangedProject) {
  run([&] {
    HandlerLog log;
    // Adjusting a project that does not exist fails with the same code 124 and message as the
    // configuration query.
    EXPECT_EQ(errorCodeOf(send(58, *adjustRequest(contentConfiguration()))), 124u);
    EXPECT_TRUE(
        log.hasError("Unknown culling project in GetCullingConfigurationOperation: \"trip\""));
    storeProject();
    std::string const before = storedRows();
    // Only the rejection settings differ from the stored configuration; the grouping is the same.
    CullingConfiguration other = contentConfiguration();
    model::CullingConfigurationRejections rejections;
    rejections.setRejectBlurred(true);
    other.setRejections(rejections);
    auto const response = as<AdjustedCullingClustersResponse>(send(58, *adjustRequest(other)));
    // Nothing is regrouped, and the stored configuration keeps the old rejection settings instead
    // of taking the new ones.
    EXPECT_TRUE(response.subcollectionTypes().empty());
    EXPECT_TRUE(response.clusters().empty());
    EXPECT_EQ(sql("SELECT configuration FROM culling_collections"),
              contentConfiguration().serialize());
    EXPECT_EQ(storedRows(), before);
  });
}

// The removal of the regrouped types was committed before grouping, so a
// failed grouping answered an error and left the project without those
// clusters.
TEST_F(CullingHandlersTest, AFailedRegroupingLeavesTheProjectAsStored) {
  run([&] {
    storeProject();
    std::string const before = storedRows();
    std::string const configuration = sql("SELECT configuration FROM culling_collections");
    // Content would regroup, but the sequences lack a capture time.
    CullingConfiguration changed = contentConfiguration();
    model::CullingConfigurationGrouping grouping = changed.grouping();
    grouping.setContentAnnotations({"sky", "dog"});
    grouping.setGroupBySequences(true);
    changed.setGrouping(grouping);
    HandlerLog log;
    // The grouping exception gives code 1. The clusters and the configuration must still be as
    // stored, so no removal may be committed before grouping succeeds.
    EXPECT_EQ(errorCodeOf(send(58, *adjustRequest(changed, {10, 20, 30, 40, 50}))), 1u);
    EXPECT_NE(log.errors().find("exception during grouping of photos: "), std::string::npos)
        << log.errors();
    EXPECT_EQ(storedRows(), before);
    EXPECT_EQ(sql("SELECT configuration FROM culling_collections"), configuration);

    // Only the people threshold changes: only type 1 is regrouped.
    CullingConfiguration people = contentConfiguration();
    grouping = people.grouping();
    // Same content settings, with people grouping turned on at a threshold of 0.5. Only PEOPLE
    // must be regrouped.
    grouping.setGroupByPeople(true);
    grouping.setPeopleThreshold(0.5F);
    people.setGrouping(grouping);
    auto const response = send(58, *adjustRequest(people));
    auto const& adjusted = as<AdjustedCullingClustersResponse>(response);
    EXPECT_EQ(adjusted.subcollectionTypes(), std::vector<Type>{Type::PEOPLE});
    for (CullingCluster const& c : adjusted.clusters()) {
      EXPECT_EQ(c.subcollectionType(), Type::PEOPLE);
      // Every people cluster in the answer carries one region per photo.
      EXPECT_EQ(c.photoRegionIds().size(), c.photoIds().size());
    }
    for (CullingCluster const& c : clustersOf("trip")) {
      if (c.subcollectionType() == Type::PEOPLE) {
        // The stored people cluster P does not survive regrouping.
        EXPECT_NE(c.name(), "P");
      }
    }
    EXPECT_NE(storedRows().find("6Rejected:6 7Selected:1,3"), std::string::npos);
    // The photos carry no face descriptors: the old people cluster goes, and
    // the content clusters stay as stored.
    EXPECT_EQ(storedRows(), "2Dog:5 2Sky:3,4 6Rejected:6 7Selected:1,3");
  });
}

// The configuration gains a minimum cluster size of 7, and the project holds only six photos.
TEST_F(CullingHandlersTest, AdjustmentRegroupsContentOnly) {
  run([&] {
    storeProject();
    CullingConfiguration changed = contentConfiguration();
    model::CullingConfigurationGrouping grouping = changed.grouping();
    grouping.setMinimumClusterSize(7);
    changed.setGrouping(grouping);
    // Every content cluster is below the minimum size now: the old ones go.
    auto const response = as<AdjustedCullingClustersResponse>(send(58, *adjustRequest(changed)));
    // CONTENT is the only type regrouped. No cluster reaches seven photos, so the answer has no
    // clusters and Sky and Dog are deleted.
    EXPECT_EQ(response.subcollectionTypes(), std::vector<Type>{Type::CONTENT});
    EXPECT_TRUE(response.clusters().empty());
    EXPECT_EQ(storedRows(), "1P:1r11,2r12 6Rejected:6 7Selected:1,3");
    // Unlike the rejection-only change, this adjustment stores the new configuration.
    EXPECT_EQ(sql("SELECT configuration FROM culling_collections"), changed.serialize());
  });
}

// ---- sorting and smart selection ----------------------------------------------------

TEST_F(CullingHandlersTest, SortingRefusals) {
  run([&] {
    HandlerLog log;
    SortCullingClusterPhotosRequest request;
    request.setProjectName("trip");
    request.setClusterName("Sky");
    request.setSubcollectionType(Type::CONTENT);
    request.setPhotoIds({3, 4});
    request.setSortingCriteria({model::PhotoSortingCriterion{7}});
    // A sorting criterion the handler's map lacks throws out of unordered_map::at. The handler
    // turns that into code 1 and logs the exception text.
    EXPECT_EQ(errorCodeOf(send(62, request)), 1u);
    EXPECT_TRUE(
        log.hasError("exception during sorting of photos: unordered_map::at: key not found"))
        << log.errors();
    EXPECT_NE(log.errors().find("[in RequestHandlerSortCullingClusterPhotos::handleRequest:"),
              std::string::npos);
  });
}

// The engine scores each photo by the mean of its rescaled confidences of
// the names sent and puts photos lacking one of them last, so the order
// shows which names reached it: a (first name, second name) confidence of
// (0.9, 7.8), (0.1, 8) and (0.5, 7) ranks the photos in that order: content
// sends the "overall_" face names, people the face names with the regions.
TEST_F(CullingHandlersTest, SortingNamesFaceCriteriaByGrouping) {
  // A child process of its own, with an engine started with default settings and photos stored by
  // this test instead of by run.
  inChildProcess([&] {
    startEngine();
    using qor::tessiv::testing::faceRegion;
    using qor::tessiv::testing::tag;
    std::vector<std::pair<float, float>> const values = {{0.9F, 7.8F}, {0.1F, 8.0F}, {0.5F, 7.0F}};
    // Photos 3 to 5 (content) and 7 to 9 (people) share the same pairs, so both orders should read
    // ascending by id.
    for (int i = 0; i < 3; ++i) {
      // Content: both names on the whole photo.
      storePhoto({uriOf(3 + i),
                  static_cast<unsigned long long>(3 + i),
                  {{wholeImageRegion(),
                    {tag("overall_eyes_open_score", values[i].first),
                     tag("image_aesthetics", values[i].second)}}},
                  handlerPlugins()});
      // People: the face's score on the face region the cluster names.
      storePhoto({uriOf(7 + i),
                  static_cast<unsigned long long>(7 + i),
                  {{wholeImageRegion(), {tag("image_aesthetics", values[i].second)}},
                   {faceRegion(0, 0.1F * static_cast<float>(i), 0.2F, 0.1F),
                    {tag("face_sharpness", values[i].first)}}},
                  handlerPlugins()});
    }
    // Photo 6 carries only the aesthetics score, so it lacks one of the content names and must
    // rank last.
    storePhoto(
        {uriOf(6), 6, {{wholeImageRegion(), {tag("image_aesthetics", 9.0F)}}}, handlerPlugins()});
    CullingCluster::PhotoRegionIds faces;
    // Reads each photo's non-whole-image region id, its face, from the engine database. The people
    // cluster can then name the region whose face score counts.
    for (int id = 7; id <= 9; ++id) {
      faces[id] = std::stoi(qor::testing::RawDb(database).value(
          "SELECT region_id FROM region_relations JOIN regions ON regions.id = region_id "
          "JOIN images ON images.id = image_id WHERE custom_id = " +
          std::to_string(id) + " AND region_type <> 1"));
    }
    database::OkayResult done;
    records.context.database->executeOperation(
        database::AddCullingProjectOperation(
            5, "trip", CullingConfiguration(), {3, 4, 5, 6, 7, 8, 9},
            {CullingCluster("Sky", Type::CONTENT, {3, 4, 5, 6}, {}, false),
             CullingCluster("P", Type::PEOPLE, {7, 8, 9}, faces, false)}),
        done);

    SortCullingClusterPhotosRequest content;
    content.setProjectName("trip");
    content.setClusterName("Sky");
    content.setSubcollectionType(Type::CONTENT);
    content.setPhotoIds({6, 5, 4, 3});
    content.setSortingCriteria({model::PhotoSortingCriterion{5}, model::PhotoSortingCriterion{1}});
    // Sent in reverse order, the content photos come back as 3, 4, 5, 6. The first three follow
    // the worked confidences, and 6 is last for its missing score.
    EXPECT_EQ(as<PhotosResponse>(send(62, content)).photoIds(), (Ids{3, 4, 5, 6}));

    SortCullingClusterPhotosRequest people;
    people.setProjectName("trip");
    people.setClusterName("P");
    people.setSubcollectionType(Type::PEOPLE);
    people.setPhotoIds({9, 8, 7});
    people.setSortingCriteria({model::PhotoSortingCriterion{1}, model::PhotoSortingCriterion{3}});
    // The people cluster's face scores sit on the face regions it names. The ranking 7, 8, 9 shows
    // those regions reached the engine.
    EXPECT_EQ(as<PhotosResponse>(send(62, people)).photoIds(), (Ids{7, 8, 9}));
  });
}

// A criterion no photo of the cluster carries (a score no trained network
// gives here) ranked every photo last at -1, in no defined order, whatever
// the other criteria said.
TEST_F(CullingHandlersTest, SortingGoesWithoutScoresNoPhotoCarriesAndSaysSo) {
  inChildProcess([&] {
    startEngine();
    using qor::tessiv::testing::tag;
    // Only "sharpness" is stored. Photo 3 gets 0.2, photo 4 gets 0.9 and photo 5 gets 0.5, so
    // sorting by it alone gives 4, 5, 3.
    std::vector<float> const sharpness = {0.2F, 0.9F, 0.5F};
    for (int i = 0; i < 3; ++i) {
      storePhoto({uriOf(3 + i),
                  static_cast<unsigned long long>(3 + i),
                  {{wholeImageRegion(), {tag("sharpness", sharpness[i])}}},
                  handlerPlugins()});
    }
    database::OkayResult done;
    records.context.database->executeOperation(
        database::AddCullingProjectOperation(
            5, "trip", CullingConfiguration(), {3, 4, 5},
            {CullingCluster("Sky", Type::CONTENT, {3, 4, 5}, {}, false)}),
        done);
    struct SortCase {
      std::vector<model::PhotoSortingCriterion> criteria;
      Ids order;
      std::string missing;
    };
    using C = model::PhotoSortingCriterion;
    // clang-format off
    SortCase const cases[] = {
        {{C{5}, C{1}, C{2}}, {4, 5, 3}, "[overall_eyes_open_score, image_aesthetics]"},
        {{C{1}},             {5, 3, 4}, "[image_aesthetics]"},  // the photos keep their order
    };
    // clang-format on
    for (SortCase const& c : cases) {
      HandlerLog log;
      SortCullingClusterPhotosRequest request;
      request.setProjectName("trip");
      request.setClusterName("Sky");
      request.setSubcollectionType(Type::CONTENT);
      request.setPhotoIds({5, 3, 4});
      request.setSortingCriteria(c.criteria);
      EXPECT_EQ(as<PhotosResponse>(send(62, request)).photoIds(), c.order) << c.missing;
      // One info line per request names the dropped criteria in the order they were sent.
      EXPECT_EQ(log.infoCount("RequestHandlerSortCullingClusterPhotos: no photo carries " +
                              c.missing + ": going on without them"),
                1)
          << log.info();
    }
  });
}

TEST_F(CullingHandlersTest, SmartSelectionReplacesTheStoredSelection) {
  run([&] {
    storeProject();
    HandlerLog log;
    CullingSmartSelectionRequest request;
    request.setProjectName("trip");
    CullingConfiguration configuration = contentConfiguration();
    model::CullingConfigurationSmartSelection selection;
    selection.setEnabled(true);
    // A relevant-groupings value the name map lacks. As in RelevantGroupingsTest, at() throws, and
    // the handler answers code 1 without touching storage.
    selection.setRelevantGroupings(model::SmartSelectionRelevantGroupings{12});
    configuration.setSmartSelection(selection);
    request.setConfiguration(configuration);
    request.setClusters({CullingCluster("Sky", Type::CONTENT, {3, 4}, {}, false),
                         CullingCluster("Rejected", Type::REJECTED, {6}, {}, false)});
    std::string const before = storedRows();
    EXPECT_EQ(errorCodeOf(send(63, request)), 1u);
    EXPECT_TRUE(log.hasError("exception during smart selection: map::at:  key not found"))
        << log.errors();
    EXPECT_EQ(storedRows(), before);

    // Only rejected photos: the stored selection becomes empty.
    selection.setRelevantGroupings(model::SmartSelectionRelevantGroupings::CONTENT);
    selection.setImageCriteria({"sky"});
    configuration.setSmartSelection(selection);
    request.setConfiguration(configuration);
    // Sky's only photo, 6, is also rejected, so no photo is left to pick.
    request.setClusters({CullingCluster("Sky", Type::CONTENT, {6}, {}, false),
                         CullingCluster("Rejected", Type::REJECTED, {6}, {}, false)});
    EXPECT_TRUE(as<PhotosResponse>(send(63, request)).photoIds().empty());
    // The stored Selected cluster is replaced by the empty result and loses photos 1 and 3. The
    // clusters sent in the request are not written, so Sky keeps {3, 4}.
    EXPECT_EQ(storedRows(), "1P:1r11,2r12 2Dog:5 2Sky:3,4 6Rejected:6 7Selected:");
    EXPECT_EQ(log.infoCount("RequestHandlerCullingSmartSelection: project: \"trip\", clusters: 2, "
                            "relevant groupings: CONTENT"),
              1);
  });
}

// A smart selection by a score that no photo of a scene or face group
// carried picked all of its photos, also those without any tag (not yet
// analysed); only photos that carry other tags rank at 0 in its place.
TEST_F(CullingHandlersTest, SmartSelectionNeverPicksAPhotoWithoutAnyTag) {
  run([&] {
    storeProject();
    using qor::tessiv::testing::tag;
    // Photos 7 to 9 without any tag; 10 and 12 with a tagged face, 11 with
    // one without tags.
    auto const face = qor::tessiv::testing::faceRegion(0, 0.1F, 0.1F, 0.2F);
    // Photos 7 to 12 have a whole-image region with no tags. Photos 10 to 12 also share one face
    // region, tagged "smile" only on 10 and 12.
    for (int id = 7; id <= 12; ++id) {
      std::vector<qor::tessiv::testing::StoredRegion> regions = {{wholeImageRegion()}};
      if (id >= 10) regions.push_back({face});
      if (id == 10 || id == 12) regions.back().tags = {tag("smile", 0.1F * id)};
      storePhoto({uriOf(id), static_cast<unsigned long long>(id), regions, handlerPlugins()});
    }
    // The face region's id in the engine database. The person cluster names it for each of its
    // photos.
    int const faceId = static_cast<int>(idOf(face));
    using G = model::SmartSelectionRelevantGroupings;
    struct SelectionCase {
      char const* what;
      G groupings;
      std::vector<CullingCluster> clusters;
      Ids selected;
    };
    SelectionCase const cases[] = {
        {"scenes: tagged, untagged, mixed",
         G::CONTENT,
         {CullingCluster("Sky", Type::CONTENT, {3, 4}, {}, false),
          CullingCluster("Dusk", Type::CONTENT, {7, 8}, {}, false),
          CullingCluster("Dog", Type::CONTENT, {5, 9}, {}, false)},
         {3, 4, 5}},
        {"a face group alone",
         G::PEOPLE,
         {CullingCluster("P", Type::PEOPLE, {10, 11, 12},
                         {{10, faceId}, {11, faceId}, {12, faceId}}, false)},
         {10, 12}},
    };
    for (SelectionCase const& c : cases) {
      model::CullingConfigurationSmartSelection selection;
      selection.setEnabled(true);
      selection.setRelevantGroupings(c.groupings);
      selection.setImageCriteria({"image_aesthetics"});
      selection.setFaceCriteria({"eyes_open_score"});
      selection.setAmountMode(model::SmartSelectionAmountMode::PERCENTAGE_OF_IMAGES_PER_SCENE);
      // With the percentage set to 1.0, any photo eligible within its scene is picked. The result
      // thus shows exactly which photos count as eligible.
      selection.setPercentageOfImagesPerScene(1.0F);
      CullingConfiguration configuration = contentConfiguration();
      configuration.setSmartSelection(selection);
      CullingSmartSelectionRequest request;
      request.setProjectName("trip");
      request.setConfiguration(configuration);
      request.setClusters(c.clusters);
      Ids selected = as<PhotosResponse>(send(63, request)).photoIds();
      std::sort(selected.begin(), selected.end());
      EXPECT_EQ(selected, c.selected) << c.what;
    }
  });
}

TEST(RelevantGroupingsTest, NamesAndTheMissingKey) {
  using request_handler::relevantGroupingsToString;
  using G = model::SmartSelectionRelevantGroupings;
  // The name map gives each known value its enum spelling.
  EXPECT_EQ(relevantGroupingsToString(G::PEOPLE), "PEOPLE");
  EXPECT_EQ(relevantGroupingsToString(G::CONTENT_VISUAL_SIMILARITY), "CONTENT_VISUAL_SIMILARITY");
  try {
    // An unmapped value throws std::out_of_range. The handlers log this message, including its
    // double space, as the smart-selection error.
    relevantGroupingsToString(G{0});
    ADD_FAILURE() << "no throw";
  } catch (std::out_of_range const& error) {
    EXPECT_STREQ(error.what(), "map::at:  key not found");
  }
}

}  // namespace
}  // namespace qor::lrplugin::testing
