// The operations and results of the server database on its real schema, and
// the statements they send, compared with their texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ServerDatabaseSupport.hpp"
#include "qor/lrplugin/database/operations/AddCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/AdjustCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/BackupDatabaseOperation.hpp"
#include "qor/lrplugin/database/operations/CreateTablesOperation.hpp"
#include "qor/lrplugin/database/operations/DeleteCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingClustersOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingConfigurationOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingProjectPhotosOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingProjectsOperation.hpp"
#include "qor/lrplugin/database/operations/GetRegionsOperation.hpp"
#include "qor/lrplugin/database/operations/RemoveClustersFromProjectOperation.hpp"
#include "qor/lrplugin/database/operations/RemovePhotosOperation.hpp"
#include "qor/lrplugin/database/operations/RemoveRegionIdOperation.hpp"
#include "qor/lrplugin/database/operations/RenameCullingClusterOperation.hpp"
#include "qor/lrplugin/database/operations/UpdateRegionIdOperation.hpp"
#include "qor/lrplugin/database/results/CullingClustersResult.hpp"
#include "qor/lrplugin/database/results/CullingConfigurationResult.hpp"
#include "qor/lrplugin/database/results/CullingProjectsResult.hpp"
#include "qor/lrplugin/database/results/PhotosResult.hpp"
#include "qor/lrplugin/database/results/RegionsResult.hpp"

namespace qor::lrplugin::database::testing {
namespace {

using Code = DatabaseErrorCode;
using model::CullingCluster;
using model::CullingConfiguration;
using Type = model::CullingSubcollectionType;
using Rows = std::vector<std::string>;
using qor::testing::RawDb;

// The SQL texts of an operation, and the parameters of each as "N=value".
std::vector<std::string> sqlOf(DatabaseOperation const& operation) {
  // Each query's text is followed by one " [index=value]" per bound parameter, so a statement
  // "SELECT ?1" bound with {1, "p"} prints as "SELECT ?1 [1=p]" and a parameterless statement
  // prints as its bare SQL.
  std::vector<std::string> texts;
  for (DatabaseQuery const& query : operation.queries()) {
    std::string text = query.sql();
    for (auto const& [index, value] : query.parameters()) {
      text += " [" + std::to_string(index) + "=" + value + "]";
    }
    texts.push_back(text);
  }
  return texts;
}

// Groups by people at the given threshold with two content annotations, so configurations built
// with 0.25 and 0.5 compare unequal and a test can see that an adjustment replaced the stored one.
CullingConfiguration configurationOf(float threshold) {
  CullingConfiguration configuration;
  model::CullingConfigurationGrouping grouping;
  grouping.setGroupByPeople(true);
  grouping.setPeopleThreshold(threshold);
  grouping.setContentAnnotations({"sky", "beach"});
  configuration.setGrouping(grouping);
  return configuration;
}

// Defaults to no regions and an unmarked cluster, so the expectations only spell out regions or
// the renamed flag where a case depends on them.
CullingCluster cluster(std::string const& name, Type type, std::vector<int> photos,
                       CullingCluster::PhotoRegionIds regions = {}, bool renamed = false) {
  return CullingCluster(name, type, std::move(photos), std::move(regions), renamed);
}

// Each test here works on the fixture's freshly created database file at path, reads through the
// operations under test, and checks raw table contents through a separate RawDb connection where
// the operations cannot show them.
class ServerDatabaseOperationsTest : public ServerDatabaseTest {
 protected:
  template <class Result = OkayResult>
  Result run(DatabaseOperation const& operation) {
    Result result;
    database.executeOperation(operation, result);
    return result;
  }
  std::vector<CullingCluster> clusters(std::string const& project) {
    return run<CullingClustersResult>(GetCullingClustersOperation(project)).clusters();
  }
  // Every row of the three project tables, for "nothing changed" checks.
  Rows everything() {
    // Each row is prefixed with its table name, so equal values in two tables do not compare equal
    // and a before/after comparison notices a row moving between tables.
    RawDb raw(path);
    Rows all;
    for (char const* table :
         {"culling_collections", "culling_clusters", "culling_collections_photos_relation",
          "culling_clusters_photos_relation"}) {
      for (std::string const& row : raw.rows(std::string("SELECT * FROM ") + table)) {
        all.push_back(std::string(table) + ": " + row);
      }
    }
    return all;
  }

  // Constructed with true, the file and its schema are created at once, as the ServerDatabaseTest
  // checks show; path comes from the base fixture and is set before this member is built.
  Database database{path, true};
};

// One project goes through add, read, adjust, rename, remove and delete, with a second project
// present so each step can be seen to touch only its own project.
TEST_F(ServerDatabaseOperationsTest, AProjectRoundTripsThroughEveryOperation) {
  std::vector<CullingCluster> const stored = {
      cluster("Anna", Type::PEOPLE, {4, 2, 9}, {{4, 40}, {9, 90}}),
      cluster("Ben", Type::PEOPLE, {}),
      cluster("sky", Type::CONTENT, {2, 4}),
      cluster("2024-05-01", Type::CAPTURE_DATE, {9}),
  };
  // The id 4000000000 is above the largest 32-bit signed value and is read back unchanged below,
  // so project ids must not pass through a signed 32-bit int anywhere on the way.
  run(AddCullingProjectOperation(4000000000u, "trip", configurationOf(0.25f), {9, 4, 2}, stored));
  run(AddCullingProjectOperation(2, "other", CullingConfiguration(), {5},
                                 {cluster("Anna", Type::PEOPLE, {5}, {{5, 50}})}));

  auto const configuration =
      run<CullingConfigurationResult>(GetCullingConfigurationOperation("trip"));
  EXPECT_EQ(configuration.projectId(), 4000000000u);
  EXPECT_EQ(configuration.configuration(), configurationOf(0.25f));
  // Project photos come back in the order they were added, 9, 4, 2, not sorted.
  EXPECT_EQ(run<PhotosResult>(GetCullingProjectPhotosOperation("trip")).photoIds(),
            (std::vector<int>{9, 4, 2}));
  // The listing query has no ORDER BY; the expectation relies on rows coming back in ascending id
  // order, 2 before 4000000000.
  EXPECT_EQ(run<CullingProjectsResult>(GetCullingProjectsOperation()).projects(),
            (CullingProjectsResult::Projects{{2, "other"}, {4000000000u, "trip"}}));
  // By type, then by name; photos in the order they were put in.
  EXPECT_EQ(clusters("trip"),
            (std::vector<CullingCluster>{stored[0], stored[1], stored[2], stored[3]}));

  // Adjusting types 2 and 4 replaces those and leaves type 1.
  std::vector<CullingCluster> const adjusted = {
      cluster("beach", Type::CONTENT, {4}),
      cluster("2024-05-02", Type::CAPTURE_DATE, {2, 9}),
      cluster("sea", Type::CONTENT, {9}),
  };
  // The adjusted list holds only content and capture-date clusters, so only those two types are
  // deleted and rewritten; Anna and Ben keep their rows, and the content clusters come back sorted
  // by name, beach before sea.
  run(AdjustCullingProjectOperation("trip", configurationOf(0.5f), adjusted));
  EXPECT_EQ(
      run<CullingConfigurationResult>(GetCullingConfigurationOperation("trip")).configuration(),
      configurationOf(0.5f));
  // Expected order after adjusting: Anna, Ben, beach, sea, then the capture-date cluster, which
  // gives indexes 0 to 4.
  EXPECT_EQ(clusters("trip"), (std::vector<CullingCluster>{stored[0], stored[1], adjusted[0],
                                                           adjusted[2], adjusted[1]}));

  // Renaming marks the cluster; adjusting its type writes it unmarked again.
  run(RenameCullingClusterOperation("trip", Type::CONTENT, "sea", "ocean"));
  // Index 3 is the former "sea", since renaming does not change its type and "ocean" still sorts
  // after "beach".
  EXPECT_EQ(clusters("trip")[3], cluster("ocean", Type::CONTENT, {9}, {}, true));
  // This list holds one content cluster, so every content cluster is replaced, "beach" included;
  // "ocean" moves to index 2 and is written with renamed false.
  run(AdjustCullingProjectOperation("trip", configurationOf(0.5f),
                                    {cluster("ocean", Type::CONTENT, {9})}));
  EXPECT_EQ(clusters("trip")[2], cluster("ocean", Type::CONTENT, {9}, {}, false));

  // Removing clusters by type and by name.
  run(RemoveClustersFromProjectOperation("trip", {Type::CAPTURE_DATE, Type::CAPTURE_DATE}));
  // Named removal matches type and name together, so (PEOPLE, Ben) removes Ben while (CONTENT,
  // Ben) matches nothing.
  run(RemoveClustersFromProjectOperation(
      "trip", RemoveClustersFromProjectOperation::NamedClusters{{Type::PEOPLE, "Ben"},
                                                                {Type::CONTENT, "Ben"}}));
  EXPECT_EQ(clusters("trip"),
            (std::vector<CullingCluster>{stored[0], cluster("ocean", Type::CONTENT, {9})}));

  // Deleting cascades to every table; the other project stays.
  run(DeleteCullingProjectOperation("trip"));
  // Four rows remain: the other project's collection row, its one cluster, its one project photo
  // and its one cluster photo; the trip rows in the three child tables go only through the ON
  // DELETE CASCADE foreign keys.
  Rows const left = everything();
  EXPECT_EQ(left.size(), 4u) << ::testing::PrintToString(left);
  EXPECT_EQ(clusters("other"),
            (std::vector<CullingCluster>{cluster("Anna", Type::PEOPLE, {5}, {{5, 50}})}));
  // A configuration lookup on a missing project is a failure, EMPTY_RESULT with no description,
  // unlike the photo and cluster reads below, which return empty lists.
  EXPECT_EQ(
      failureOf([&] { run<CullingConfigurationResult>(GetCullingConfigurationOperation("trip")); }),
      (Failure{Code::EMPTY_RESULT, ""}));
}

// Writes naming a project that does not exist either do nothing or fail as a whole, and in both
// cases leave every row as it was.
TEST_F(ServerDatabaseOperationsTest, OperationsOnAMissingProjectChangeNothing) {
  run(AddCullingProjectOperation(1, "p", CullingConfiguration(), {1},
                                 {cluster("a", Type::PEOPLE, {1})}));
  Rows const before = everything();
  // With no clusters to insert, each of these statements only matches zero rows, so they succeed
  // silently.
  run(AdjustCullingProjectOperation("missing", CullingConfiguration(), {}));
  run(RemoveClustersFromProjectOperation("missing", {Type::PEOPLE}));
  run(RenameCullingClusterOperation("missing", Type::PEOPLE, "a", "b"));
  run(DeleteCullingProjectOperation("missing"));
  // Here a cluster row is inserted with culling_collection_id taken from the cache table, which
  // the name lookup left empty; the resulting NULL breaks the NOT NULL column, and the whole
  // operation fails and is rolled back.
  EXPECT_EQ(failureOf([&] {
              run(AdjustCullingProjectOperation("missing", CullingConfiguration(),
                                                {cluster("a", Type::PEOPLE, {1})}));
            }).code,
            Code::UNKNOWN);
  // A second project of an existing name or id stores nothing.
  EXPECT_EQ(failureOf([&] {
              // Name "p" is already taken, so the unique name index refuses the row.
              run(AddCullingProjectOperation(2, "p", CullingConfiguration(), {7}, {}));
            }).code,
            Code::UNKNOWN);
  EXPECT_EQ(failureOf([&] {
              // Id 1 is already taken, so the primary key refuses the row even though the name is
              // new.
              run(AddCullingProjectOperation(1, "q", CullingConfiguration(), {7}, {}));
            }).code,
            Code::UNKNOWN);
  EXPECT_EQ(everything(), before);
  // Reads of a missing project return empty lists rather than failing.
  EXPECT_TRUE(run<PhotosResult>(GetCullingProjectPhotosOperation("missing")).photoIds().empty());
  EXPECT_TRUE(clusters("missing").empty());
}

TEST_F(ServerDatabaseOperationsTest, ClustersOfOneTypeAndNameKeepTheirOwnPhotos) {
  // A new cluster's id was looked up by its name, so a second cluster of the
  // same type and name (a content annotation listed twice) had its photos
  // put into the first.
  std::string const photosByCluster =
      "SELECT cluster.name, group_concat(relation.photo_id) FROM culling_clusters AS cluster "
      "LEFT JOIN culling_clusters_photos_relation AS relation ON relation.culling_cluster_id = "
      "cluster.id GROUP BY cluster.id ORDER BY cluster.id";
  // Each cluster's photos go to the id recorded in the cache table right after that cluster's own
  // insert, so two clusters of the same type and name still get separate rows and photos.
  run(AddCullingProjectOperation(
      1, "p", CullingConfiguration(), {1, 2, 3, 4},
      {cluster("sky", Type::CONTENT, {1, 2}), cluster("sky", Type::CONTENT, {3})}));
  EXPECT_EQ(RawDb(path).rows(photosByCluster), (Rows{"sky|1,2", "sky|3"}));
  run(AdjustCullingProjectOperation(
      "p", CullingConfiguration(),
      {cluster("sky", Type::CONTENT, {4}), cluster("sky", Type::CONTENT, {2, 1})}));
  // The adjust writes both clusters anew, and group_concat lists photos in their relation-row
  // order, 2 then 1 as given.
  EXPECT_EQ(RawDb(path).rows(photosByCluster), (Rows{"sky|4", "sky|2,1"}));
  // Reading still makes one cluster of them.
  EXPECT_EQ(clusters("p"), (std::vector<CullingCluster>{cluster("sky", Type::CONTENT, {4, 2, 1})}));
}

// GetRegionsOperation selects by project and cluster name only, so the content cluster "x" and its
// region-less photo 3 are read along with the people cluster "x".
TEST_F(ServerDatabaseOperationsTest, RegionsAreReadPastEntriesWithoutRegion) {
  // An entry without a region made reading the regions of its cluster throw,
  // which broke smart selection and sorting for the whole cluster.
  run(AddCullingProjectOperation(
      1, "p", CullingConfiguration(), {1, 2, 3},
      {cluster("x", Type::PEOPLE, {1, 2}, {{1, 10}}), cluster("x", Type::CONTENT, {3}),
       cluster("y", Type::PEOPLE, {3}, {{3, 30}})}));
  // Photo 2 and the content cluster's photo 3 have a NULL region_id and are left out; only photo 1
  // with region 10 remains.
  EXPECT_EQ(run<RegionsResult>(GetRegionsOperation("p", "x")).regions(),
            (RegionsResult::Regions{{1, 10}}));
  // A later entry of the same photo wins.
  RawDb(path).exec(
      "INSERT INTO culling_clusters_photos_relation (culling_cluster_id, photo_id, region_id) "
      "VALUES (1, 1, 11)");
  EXPECT_EQ(run<RegionsResult>(GetRegionsOperation("p", "x")).regions(),
            (RegionsResult::Regions{{1, 11}}));
  // An unknown project yields no rows and an empty result, not a failure.
  EXPECT_TRUE(run<RegionsResult>(GetRegionsOperation("q", "x")).regions().empty());
}

// Region updates and removals match on photo id and region id alone, across every project.
TEST_F(ServerDatabaseOperationsTest, RegionIdsAreUpdatedAndRemovedInEveryProject) {
  run(AddCullingProjectOperation(
      1, "p", CullingConfiguration(), {7},
      {cluster("a", Type::PEOPLE, {7}, {{7, 3}}), cluster("b", Type::PEOPLE, {7}, {{7, 4}})}));
  run(AddCullingProjectOperation(2, "q", CullingConfiguration(), {7},
                                 {cluster("a", Type::PEOPLE, {7}, {{7, 3}})}));
  // Cluster ids are 1 and 2 for a and b in p, and 3 for a in q, so the rows start as 1|7|3, 2|7|4,
  // 3|7|3.
  std::string const regions =
      "SELECT culling_cluster_id, photo_id, region_id FROM culling_clusters_photos_relation ORDER "
      "BY id";
  // Both rows holding photo 7 with region 3 change, the one in p and the one in q, while region 4
  // stays.
  run(UpdateRegionIdOperation(7, 3, 9));
  EXPECT_EQ(RawDb(path).rows(regions), (Rows{"1|7|9", "2|7|4", "3|7|9"}));
  run(RemoveRegionIdOperation(7, 9));
  EXPECT_EQ(RawDb(path).rows(regions), (Rows{"2|7|4"}));
  // Neither call matches a row: photo 8 is absent and photo 7 has no region 5, so nothing changes.
  run(UpdateRegionIdOperation(8, 4, 1));
  run(RemoveRegionIdOperation(7, 5));
  EXPECT_EQ(RawDb(path).rows(regions), (Rows{"2|7|4"}));
}

TEST_F(ServerDatabaseOperationsTest, RemovingPhotosEmptiesBothTablesInOneTransaction) {
  run(AddCullingProjectOperation(
      1, "p", CullingConfiguration(), {1, 2, 3},
      {cluster("a", Type::PEOPLE, {1, 2}, {{1, 5}}), cluster("b", Type::PEOPLE, {3})}));
  // An empty list produces no statements, so this is a no-op.
  run(RemovePhotosOperation({}));
  // Photos 1 and 3 leave both tables; cluster b keeps its row with no photos, and cluster a loses
  // photo 1 together with its region.
  run(RemovePhotosOperation({1, 3}));
  EXPECT_EQ(run<PhotosResult>(GetCullingProjectPhotosOperation("p")).photoIds(),
            (std::vector<int>{2}));
  EXPECT_EQ(clusters("p"), (std::vector<CullingCluster>{cluster("a", Type::PEOPLE, {2}),
                                                        cluster("b", Type::PEOPLE, {})}));

  // When the second delete fails, the first is undone.
  RawDb(path).exec(
      "CREATE TRIGGER refuse BEFORE DELETE ON culling_collections_photos_relation BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END;");
  Rows const before = everything();
  // The first delete must be rolled back with the second, so the before/after rows compare equal.
  EXPECT_EQ(failureOf([&] { run(RemovePhotosOperation({2})); }).code, Code::UNKNOWN);
  EXPECT_EQ(everything(), before);
}

TEST_F(ServerDatabaseOperationsTest, RemovingManyPhotosSplitsTheirList) {
  // All ids went into one statement; beyond about 100,000 of them it passed
  // SQLite's length limit and the photos stayed in the culling tables.
  int const count = 150000;
  run(AddCullingProjectOperation(1, "p", CullingConfiguration(), {},
                                 {cluster("a", Type::PEOPLE, {})}));
  RawDb(path).exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150001) "
      "INSERT INTO culling_collections_photos_relation SELECT 1, i FROM n; "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150001) "
      "INSERT INTO culling_clusters_photos_relation (culling_cluster_id, photo_id) SELECT 1, i "
      "FROM n;");
  std::vector<int> ids;
  // Ids run from 150000 down to 1, so the splitting cannot depend on the list being sorted
  // ascending.
  for (int id = count; id >= 1; --id) ids.push_back(id);
  RemovePhotosOperation const remove(ids);
  // The list is split into 30 statements in all, each checked below to stay under 1,000,000
  // characters, the default SQLite statement length limit.
  EXPECT_EQ(remove.queries().size(), 30u);
  for (DatabaseQuery const& query : remove.queries()) EXPECT_LT(query.sql().size(), 1000000u);
  run(remove);
  EXPECT_EQ(value("SELECT group_concat(photo_id) FROM culling_collections_photos_relation"),
            "150001");
  EXPECT_EQ(value("SELECT group_concat(photo_id) FROM culling_clusters_photos_relation"), "150001");
  // The cluster row itself is kept; only photo relations are removed.
  EXPECT_EQ(value("SELECT count(*) FROM culling_clusters"), "1");
}

TEST(ServerDatabaseResults, RowsOfTheWrongShapeAreRefused) {
  // A single row of three columns, more than any of the parsers below accepts.
  DatabaseQueryResult const three({"a", "b", "c"}, DatabaseQueryResult::Rows{{"1", "2", "3"}});
  // No column names and no rows, the shape of a query that matched nothing.
  DatabaseQueryResult const none;
  // rows is a reference; three and none outlive the cases array, so it stays valid through the
  // loop.
  struct Case {
    std::function<void(DatabaseQueryResult const&)> parse;
    DatabaseQueryResult const& rows;
    Failure failure;
  };
  // The expected column counts, 2, 6, 1, 2 and 2, match the SELECT lists of the matching
  // operations in the statement tests below.
  Case const cases[] = {
      {[](auto const& r) { CullingConfigurationResult().parse(r); },
       three,
       {Code::UNEXPECTED_RESULT, "CullingConfigurationResult expected 2 columns but has 3"}},
      {[](auto const& r) { CullingConfigurationResult().parse(r); },
       none,
       {Code::EMPTY_RESULT, ""}},
      {[](auto const& r) { CullingClustersResult().parse(r); },
       three,
       {Code::UNEXPECTED_RESULT, "CullingClustersResult expected 6 columns but has 3"}},
      {[](auto const& r) { PhotosResult().parse(r); },
       three,
       {Code::UNEXPECTED_RESULT, "PhotosResult expected 1 columns but has 3"}},
      {[](auto const& r) { CullingProjectsResult().parse(r); },
       three,
       {Code::UNEXPECTED_RESULT, "CullingProjectsResult expected 2 columns but has 3"}},
      {[](auto const& r) { RegionsResult().parse(r); },
       three,
       {Code::UNEXPECTED_RESULT, "RegionsResult expected 2 columns but has 3"}},
  };
  for (Case const& c : cases) EXPECT_EQ(failureOf([&] { c.parse(c.rows); }), c.failure);
  // Without rows every list result is empty.
  PhotosResult photos;
  // Unlike CullingConfigurationResult, which refuses none with EMPTY_RESULT, a list result parses
  // it into an empty list.
  photos.parse(none);
  EXPECT_TRUE(photos.photoIds().empty());
}

// clang-format off
TEST(ServerDatabaseStatements, TheSchemaIsSentAsWritten) {
  // Texts are compared character for character, whitespace included, so any change to the
  // operation's SQL layout must be copied here; each table is followed by its indexes.
  EXPECT_EQ(sqlOf(CreateTablesOperation()), (std::vector<std::string>{
      "\n        CREATE TABLE update_steps (\n            id INTEGER PRIMARY KEY,\n            name TEXT NOT NULL\n        ); ",
      "CREATE UNIQUE INDEX update_steps_name_index ON update_steps(name);",
      "\n        CREATE TABLE culling_collections (\n            id INTEGER PRIMARY KEY,\n            name TEXT NOT NULL,\n            configuration TEXT NOT NULL\n        ); ",
      "CREATE UNIQUE INDEX culling_collections_name_index ON culling_collections(name);",
      "\n        CREATE TABLE culling_clusters (\n            id INTEGER PRIMARY KEY,\n            name TEXT NOT NULL,\n            culling_collection_id INTEGER NOT NULL,\n            culling_subcollection_type INTEGER NOT NULL,\n            renamed INTEGER NOT NULL,\n            FOREIGN KEY (culling_collection_id) REFERENCES culling_collections(id) ON DELETE CASCADE\n        ); ",
      "CREATE INDEX culling_clusters_subcollection_type_index ON culling_clusters(culling_subcollection_type);",
      "\n        CREATE TABLE culling_collections_photos_relation (\n            culling_collection_id INTEGER NOT NULL,\n            photo_id INTEGER NOT NULL,\n            FOREIGN KEY (culling_collection_id) REFERENCES culling_collections(id) ON DELETE CASCADE\n        ); ",
      "CREATE INDEX culling_collections_photos_relation_photo_id_index ON culling_collections_photos_relation(photo_id);",
      "\n        CREATE TABLE culling_clusters_photos_relation (\n            id INTEGER PRIMARY KEY,\n            culling_cluster_id INTEGER NOT NULL,\n            photo_id INTEGER NOT NULL,\n            region_id INTEGER,\n            FOREIGN KEY (culling_cluster_id) REFERENCES culling_clusters(id) ON DELETE CASCADE\n        ); ",
      "CREATE INDEX culling_clusters_photos_relation_photo_id_index ON culling_clusters_photos_relation(photo_id);",
      "CREATE INDEX culling_clusters_photos_relation_culling_cluster_id_index ON culling_clusters_photos_relation(culling_cluster_id);",
  }));
}

TEST(ServerDatabaseStatements, CullingProjectStatementsAreSentAsWritten) {
  // Default configuration in stored form; it is bound as parameter 2 of the insert and update
  // statements.
  std::string const stored = CullingConfiguration().serialize();
  // Shared prefixes of the generated statements; each expectation appends only the values that
  // differ.
  std::string const insertCluster = "\n            INSERT INTO culling_clusters (name, culling_collection_id, culling_subcollection_type, renamed) VALUES (\n                ?1,\n                ";
  std::string const cached = "UPDATE cache set last_cluster_id = last_insert_rowid();";
  std::string const withRegion = "\n                    INSERT INTO culling_clusters_photos_relation (culling_cluster_id, photo_id, region_id) VALUES (\n                        (SELECT last_cluster_id FROM cache),\n                        ";
  std::string const withoutRegion = "\n                    INSERT INTO culling_clusters_photos_relation (culling_cluster_id, photo_id) VALUES (\n                        (SELECT last_cluster_id FROM cache),\n                        ";
  std::string const deleteType = "\n                DELETE FROM culling_clusters \n                WHERE culling_collection_id = (SELECT last_collection_id FROM cache) \n                AND culling_subcollection_type = ";
  std::string const fillCache = "INSERT INTO cache (last_collection_id) SELECT id from culling_collections WHERE name = ?1; [1=p]";

  // Id, photos and photo ids are written into the SQL as literals, while the name and
  // configuration are bound as ?1 and ?2; even with no clusters the cache table is created, seeded
  // and dropped.
  EXPECT_EQ(sqlOf(AddCullingProjectOperation(4294967295u, "p", CullingConfiguration(), {}, {})), (std::vector<std::string>{
      "INSERT INTO culling_collections (id, name, configuration) VALUES (4294967295, ?1, ?2) [1=p] [2=" + stored + "]",
      "CREATE TEMP TABLE cache (last_cluster_id INTEGER);",
      "INSERT INTO cache (last_cluster_id) VALUES(0);",
      "DROP TABLE cache;"}));
  // Project photos are inserted before the cache table exists; photo 8 has no region and uses the
  // two-column insert, photo 6 has region -1 and uses the three-column one, in the order the
  // cluster lists them.
  EXPECT_EQ(sqlOf(AddCullingProjectOperation(3, "p", CullingConfiguration(), {-5},
                                             {cluster("c", Type::SELECTED, {8, 6}, {{6, -1}})})), (std::vector<std::string>{
      "INSERT INTO culling_collections (id, name, configuration) VALUES (3, ?1, ?2) [1=p] [2=" + stored + "]",
      "\n            INSERT INTO culling_collections_photos_relation (culling_collection_id, photo_id) VALUES (\n                3,\n                -5\n            ); ",
      "CREATE TEMP TABLE cache (last_cluster_id INTEGER);",
      "INSERT INTO cache (last_cluster_id) VALUES(0);",
      insertCluster + "3,\n                7,\n                0\n            );  [1=c]",
      cached,
      withoutRegion + "8\n                    ); ",
      withRegion + "6,\n                        -1\n                    ); ",
      "DROP TABLE cache;"}));
  // One relation delete and one cluster delete are sent per distinct type in order of first
  // appearance, content (2) then people (1); the second content cluster "e" adds no further
  // delete, and clusters without photos still record their id.
  EXPECT_EQ(sqlOf(AdjustCullingProjectOperation("p", CullingConfiguration(),
                                                {cluster("c", Type::CONTENT, {1}), cluster("d", Type::PEOPLE, {}),
                                                 cluster("e", Type::CONTENT, {})})), (std::vector<std::string>{
      "UPDATE culling_collections SET configuration = ?2 WHERE name = ?1 [1=p] [2=" + stored + "]",
      "CREATE TEMP TABLE cache (last_collection_id INTEGER NOT NULL, last_cluster_id INTEGER);",
      fillCache,
      "\n                DELETE FROM culling_clusters_photos_relation\n                WHERE culling_cluster_id IN (\n                    SELECT id FROM culling_clusters\n                    WHERE culling_collection_id = (\n                        SELECT last_collection_id FROM cache\n                    ) \n                    AND culling_subcollection_type = 2 );\n            ",
      deleteType + "2",
      "\n                DELETE FROM culling_clusters_photos_relation\n                WHERE culling_cluster_id IN (\n                    SELECT id FROM culling_clusters\n                    WHERE culling_collection_id = (\n                        SELECT last_collection_id FROM cache\n                    ) \n                    AND culling_subcollection_type = 1 );\n            ",
      deleteType + "1",
      insertCluster + "(SELECT last_collection_id FROM cache),\n                2,\n                0\n            );  [1=c]",
      cached,
      withoutRegion + "1\n                    ); ",
      insertCluster + "(SELECT last_collection_id FROM cache),\n                1,\n                0\n            );  [1=d]",
      cached,
      insertCluster + "(SELECT last_collection_id FROM cache),\n                2,\n                0\n            );  [1=e]",
      cached,
      "DROP TABLE cache;"}));
  // Unlike adjusting, removal by type sends one delete per listed type, duplicates included, and
  // only from culling_clusters, leaving photo relations to the cascade.
  EXPECT_EQ(sqlOf(RemoveClustersFromProjectOperation("p", {Type::PEOPLE, Type::PEOPLE})), (std::vector<std::string>{
      "CREATE TEMP TABLE cache (last_collection_id INTEGER NOT NULL);",
      fillCache, deleteType + "1", deleteType + "1",
      "DROP TABLE cache;"}));
  // A named removal appends a name condition to the type delete, and the name is bound as ?1.
  EXPECT_EQ(sqlOf(RemoveClustersFromProjectOperation("p", RemoveClustersFromProjectOperation::NamedClusters{{Type::SEQUENCES, "s"}})), (std::vector<std::string>{
      "CREATE TEMP TABLE cache (last_collection_id INTEGER NOT NULL);",
      fillCache, deleteType + "5\n                AND name = ?1;  [1=s]",
      "DROP TABLE cache;"}));
  EXPECT_EQ(sqlOf(GetCullingConfigurationOperation("p")), (std::vector<std::string>{
      "SELECT id, configuration FROM culling_collections WHERE name = ?1 [1=p]"}));
  // The SQL orders by cluster name and relation id only, so the by-type order the round trip
  // expects is produced after the query.
  EXPECT_EQ(sqlOf(GetCullingClustersOperation("p")), (std::vector<std::string>{
      "\n        SELECT culling_clusters.name, culling_clusters.culling_subcollection_type, culling_clusters.renamed, culling_clusters_photos_relation.photo_id, culling_clusters_photos_relation.region_id, culling_clusters_photos_relation.id as photo_relation_id\n        FROM culling_collections\n        JOIN culling_clusters ON culling_collections.id = culling_clusters.culling_collection_id\n        LEFT JOIN culling_clusters_photos_relation ON culling_clusters.id = culling_clusters_photos_relation.culling_cluster_id\n        WHERE culling_collections.name = ?1\n        ORDER BY culling_clusters.name, photo_relation_id\n         [1=p]"}));
  EXPECT_EQ(sqlOf(GetCullingProjectPhotosOperation("p")), (std::vector<std::string>{
      "\n        SELECT photo_id\n        FROM culling_collections_photos_relation\n        WHERE culling_collections_photos_relation.culling_collection_id = (\n            SELECT id FROM culling_collections WHERE name = ?1\n        )\n         [1=p]"}));
  EXPECT_EQ(sqlOf(DeleteCullingProjectOperation("p")), (std::vector<std::string>{
      "\n        DELETE FROM culling_collections\n        WHERE name = ?1\n         [1=p]"}));
  EXPECT_EQ(sqlOf(GetCullingProjectsOperation()), (std::vector<std::string>{
      "SELECT id, name FROM culling_collections;"}));
  // The new name binds as ?1, the old one as ?2 and the project as ?3; the type goes into the SQL
  // as a literal.
  EXPECT_EQ(sqlOf(RenameCullingClusterOperation("p", Type::VISUAL_SIMILARITY, "old", "new")), (std::vector<std::string>{
      "\n        UPDATE culling_clusters SET name = ?1, renamed = 1\n        WHERE culling_subcollection_type == 3\n        AND name == ?2\n        AND culling_collection_id = (SELECT id FROM culling_collections WHERE name = ?3);  [1=new] [2=old] [3=p]"}));
}

TEST(ServerDatabaseStatements, PhotoRegionAndBackupStatementsAreSentAsWritten) {
  // An empty photo list sends nothing at all.
  EXPECT_TRUE(sqlOf(RemovePhotosOperation({})).empty());
  EXPECT_EQ(sqlOf(RemovePhotosOperation({7})), (std::vector<std::string>{
      "DELETE FROM culling_clusters_photos_relation WHERE photo_id IN (7)",
      "DELETE FROM culling_collections_photos_relation WHERE photo_id IN (7)"}));
  // Ids are written in the given order, joined by ", ", and cluster relations are deleted before
  // project relations.
  EXPECT_EQ(sqlOf(RemovePhotosOperation({7, -2, 2147483647})), (std::vector<std::string>{
      "DELETE FROM culling_clusters_photos_relation WHERE photo_id IN (7, -2, 2147483647)",
      "DELETE FROM culling_collections_photos_relation WHERE photo_id IN (7, -2, 2147483647)"}));
  EXPECT_EQ(sqlOf(GetRegionsOperation("p", "c")), (std::vector<std::string>{
      "\n            SELECT relation.photo_id, relation.region_id\n            FROM culling_clusters_photos_relation AS relation\n            JOIN culling_clusters AS cluster \n            ON relation.culling_cluster_id = cluster.id\n            JOIN culling_collections AS collection \n            ON cluster.culling_collection_id = collection.id\n            WHERE collection.name = ?1\n            AND cluster.name = ?2;\n         [1=p] [2=c]"}));
  // All three values are written into the SQL as literals, including the negative new region id.
  EXPECT_EQ(sqlOf(UpdateRegionIdOperation(7, 3, -9)), (std::vector<std::string>{
      "UPDATE culling_clusters_photos_relation SET region_id = -9 WHERE photo_id = 7 AND region_id = 3;"}));
  EXPECT_EQ(sqlOf(RemoveRegionIdOperation(7, 3)), (std::vector<std::string>{
      "DELETE FROM culling_clusters_photos_relation WHERE photo_id = 7 AND region_id = 3;"}));
  EXPECT_EQ(sqlOf(BackupDatabaseOperation("/b/c.db")), (std::vector<std::string>{"VACUUM INTO ?1 [1=/b/c.db]"}));
  // The target path is reported as a written file, so it can be checked before the statement runs.
  EXPECT_EQ(BackupDatabaseOperation("/b/c.db").writtenFiles(), (std::vector<std::string>{"/b/c.db"}));
}
// clang-format on

}  // namespace
}  // namespace qor::lrplugin::database::testing
