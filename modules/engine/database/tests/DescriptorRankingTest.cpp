// rankedDescriptors against the SQL scan it stands for, on a file in WAL mode
// as the engine keeps it: the same rows, distances, order and counts for
// every measure, limit, filter, region (one or all) and damaged descriptor;
// descriptors held in memory follow every commit, of this connection or
// another one, and a transaction's own writes; connections searching in turn
// each hold their own; a matrix read again follows its table across blocks.

#include "qor/tessiv/engine/database/sqlite/DescriptorRanking.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qor/independent/ClassicNumbers.hpp"
#include "qor/tessiv/engine/database/sqlite/SqlFunctions.hpp"
#include "qor/testing/RawDb.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::tessiv::engine::database::sqlite {
namespace {

using qor::testing::RawDb;

// Floats in an ordinary descriptor, which makes a 32-byte blob.
constexpr int kFloats = 8;

// Builds an SQL hex blob literal from the floats' bytes in host order. extraBytes adds that many
// 0xAB bytes after the floats, so the blob length is no longer a whole number of floats. Example:
// {1, 2, 3} gives 12 bytes, which is "X'" plus 24 hex digits plus "'". digits holds two hex digits
// and the terminator.
std::string blobLiteral(std::vector<float> const& values, std::size_t extraBytes = 0) {
  std::vector<unsigned char> bytes(values.size() * sizeof(float) + extraBytes, 0xAB);
  std::memcpy(bytes.data(), values.data(), values.size() * sizeof(float));
  std::string hex = "X'";
  char digits[3];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    hex += digits;
  }
  return hex + "'";
}

// Each name is used twice: passed as text to rankedDescriptors, and called as an SQL function in
// the reference scan.
constexpr char const* kRankingMeasures[] = {"sqEuclideanDistance", "cosineDistance",
                                            "sqEuclideanIgnoreNegativesDistance",
                                            "manhattanDistance"};

// A connection with the engine's descriptor functions and the ranking.
class RankingConnection : public RawDb {
 public:
  // Opens the file in WAL mode with memory mapping. It registers each descriptor measure as a
  // two-argument UTF-8 function whose user data is the measure, then registers the ranking. A
  // failed ranking registration throws, so no test runs on a connection without it.
  explicit RankingConnection(std::string const& path) : RawDb(path) {
    exec("PRAGMA journal_mode=WAL; PRAGMA mmap_size = 1073741824;");
    for (DescriptorMeasure const& measure : descriptorMeasures()) {
      sqlite3_create_function(handle(), measure.name, 2, SQLITE_UTF8,
                              const_cast<DescriptorMeasure*>(&measure), &descriptorMeasure, nullptr,
                              nullptr);
    }
    if (registerDescriptorRanking(handle()) != SQLITE_OK) throw std::runtime_error("register");
  }

  // The nearest `limit` rows (all for -1) within the distance limit (none
  // for -1) that pass `filter`, a condition on image_id.
  // A negative region: every region.
  struct Query {
    // The defaults are all rows, no distance limit, region 1 and no filter.
    Query(std::string example, int limit = -1, double distanceLimit = -1.0, int region = 1,
          std::string filter = "")
        : example(std::move(example)),
          limit(limit),
          distanceLimit(distanceLimit),
          region(region),
          filter(std::move(filter)) {}

    std::string example;
    int limit;
    double distanceLimit;
    int region;
    std::string filter;
  };

  // As the engine's statements read the function: nearest first, filtered
  // rows asked for all.
  std::vector<std::string> ranked(Query const& q, char const* measure) {
    // Without a filter, the limit goes to the ranking itself. With a filter, the ranking is asked
    // for every row (-1) and the outer LIMIT cuts only after the WHERE has run. A limit of -1 in
    // the outer LIMIT means no limit, and 0 means no rows.
    return rows("SELECT image_id, region_id, distance FROM " +
                ranking(q, measure, q.filter.empty() ? q.limit : -1) + " ORDER BY distance LIMIT " +
                std::to_string(q.limit));
  }
  std::string counted(Query const& q, char const* measure) {
    return value("SELECT count(*) FROM " + ranking(q, measure, -1));
  }

  // The SQL scan the ranking stands for, equal distances in the table's order.
  std::vector<std::string> scanned(Query const& q, char const* measure) {
    return rows("SELECT image_id, region_id, distance FROM " + scan(q, measure) +
                " ORDER BY distance, at LIMIT " + std::to_string(q.limit));
  }
  std::string scanCounted(Query const& q, char const* measure) {
    return value("SELECT count(*) FROM " + scan(q, measure));
  }

 private:
  // The arguments are the example blob, the table, the region, the measure name, the limit and the
  // distance limit, with -1 meaning none. The filter becomes a WHERE on the ranking's output
  // columns.
  static std::string ranking(Query const& q, char const* measure, int limit) {
    std::string sql = "rankedDescriptors(" + q.example + ", 'Color_descriptors', " +
                      std::to_string(q.region) + ", '" + measure + "', " + std::to_string(limit) +
                      ", " + independent::fixedText(q.distanceLimit) + ")";
    return q.filter.empty() ? sql : sql + " WHERE " + q.filter;
  }
  // Computes the measure on every row of the region, or on all rows when the region is negative.
  // It keeps the rowid as at, so equal distances sort in table order. The distance limit is
  // inclusive.
  static std::string scan(Query const& q, char const* measure) {
    std::string sql = "(SELECT rowid AS at, image_id, region_id, " + std::string(measure) + "(" +
                      q.example + ", feature_data) AS distance FROM Color_descriptors WHERE " +
                      (q.region < 0 ? "1" : "region_id = " + std::to_string(q.region)) +
                      ") WHERE 1";
    if (q.distanceLimit >= 0) sql += " AND distance <= " + independent::fixedText(q.distanceLimit);
    if (!q.filter.empty()) sql += " AND " + q.filter;
    return sql;
  }
};

class DescriptorRankingTest : public ::testing::Test {
 protected:
  // Releasing first means no test starts with a matrix left by an earlier one. The generator's
  // fixed seed of 7 gives the same 300 descriptors on every run. Every seventh image goes to
  // region 2, and all 300 inserts share one transaction.
  void SetUp() override {
    releaseDescriptorMatrices();
    writer.exec(
        "CREATE TABLE Color_descriptors (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, "
        "feature_data BLOB NOT NULL, PRIMARY KEY (image_id, region_id))");
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0F, 1.0F);
    std::string sql = "BEGIN;";
    for (int image = 1; image <= 300; ++image) {
      std::vector<float> descriptor(kFloats);
      for (float& v : descriptor) v = value(random);
      std::string blob = blobLiteral(descriptor);
      // Damaged and odd rows among the ordinary ones: another float count,
      // trailing bytes, no floats, a NaN, no direction, and equal twins.
      if (image % 50 == 3) blob = blobLiteral({1.0F, 2.0F, 3.0F});
      if (image % 50 == 4) blob = blobLiteral(descriptor, 2);
      if (image % 50 == 5) blob = "X''";
      if (image % 50 == 6)
        blob = blobLiteral({std::numeric_limits<float>::quiet_NaN(), 1, 1, 1, 1, 1, 1, 1});
      if (image % 50 == 7) blob = blobLiteral(std::vector<float>(kFloats, 0.0F));
      // Images 8 and 9 (and 58, 59 and so on) equal the example. Their distance is 0, and table
      // order puts 8 before 9.
      if (image % 50 == 8 || image % 50 == 9) blob = blobLiteral({0.5F, 0.5F, 0, 0, 0, 0, 0, 0.5F});
      sql += "INSERT INTO Color_descriptors VALUES (" + std::to_string(image) + ", " +
             std::to_string(image % 7 == 0 ? 2 : 1) + ", " + blob + ");";
    }
    writer.exec(sql + "COMMIT;");
  }
  void TearDown() override { releaseDescriptorMatrices(); }

  qor::testing::TempFolder folder;
  std::string const path = folder.file("engine.sqlite");
  RankingConnection writer{path};
  std::string const example = blobLiteral({0.5F, 0.5F, 0, 0, 0, 0, 0, 0.5F});
};

TEST_F(DescriptorRankingTest, RanksAsTheSqlScanDoes) {
  RankingConnection reader(path);
  std::string const trailing = blobLiteral({0.5F, 0.5F, 0, 0, 0, 0, 0, 0.5F}, 3);
  struct Case {
    char const* what;
    RankingConnection::Query query;
  };
  // The cases cover a limit of 0, a distance limit alone and with a limit, region 2, every region,
  // filters that pass some rows or none, and examples with trailing bytes, another float count or
  // no bytes. Each must give the scan's rows and count.
  std::vector<Case> const cases = {
      {"all", {example}},
      {"nearest 10", {example, 10}},
      {"none", {example, 0}},
      {"within a distance", {example, -1, 0.3}},
      {"nearest 5 within a distance", {example, 5, 0.3}},
      {"other region", {example, 20, -1.0, 2}},
      {"every region", {example, 20, -1.0, -1}},
      {"regions of a filter",
       {example, 7, -1.0, -1,
        "(image_id, region_id) IN (SELECT image_id, "
        "region_id FROM Color_descriptors WHERE "
        "image_id % 5 = 0)"}},
      {"nearest 7 of a filter", {example, 7, -1.0, 1, "image_id % 3 = 0"}},
      {"all of a filter within a distance", {example, -1, 0.3, 1, "image_id IN (8, 57, 72, 99)"}},
      {"a filter no row passes", {example, 7, -1.0, 1, "image_id < 0"}},
      {"example with trailing bytes", {trailing, 20}},
      {"example of another count", {blobLiteral({1.0F, 2.0F, 3.0F}), 20}},
      {"empty example", {"X''", 20}},
      {"empty example within a distance", {"X''", 20, 1000.0}},
  };
  for (char const* const measure : kRankingMeasures) {
    for (Case const& c : cases) {
      // Twice: the second answer comes from the descriptors held by the first.
      for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(reader.ranked(c.query, measure), reader.scanned(c.query, measure))
            << measure << ", " << c.what << ", pass " << pass;
        EXPECT_EQ(reader.counted(c.query, measure), reader.scanCounted(c.query, measure))
            << measure << ", " << c.what << ", pass " << pass;
      }
    }
  }
  // Bytes are still held after the loops, and release brings the total back to zero.
  EXPECT_GT(heldDescriptorMatrixBytes(), 0u);
  releaseDescriptorMatrices();
  EXPECT_EQ(heldDescriptorMatrixBytes(), 0u);
}

// Image 8 first wins at distance 0 because it comes before its twin 9. Once the writer empties 8
// and 9, neither can be first. Setting image 11 to the example makes it the nearest at 0. Deleting
// 11 inside an open transaction removes it for this connection, and ROLLBACK brings it back.
TEST_F(DescriptorRankingTest, HeldDescriptorsFollowEveryCommitAndOwnWrites) {
  RankingConnection reader(path);
  auto const nearest = [&] { return reader.ranked({example, 1}, "sqEuclideanDistance"); };
  auto const expectAsScanned = [&](char const* when) {
    EXPECT_EQ(reader.ranked({example, 5}, "sqEuclideanDistance"),
              reader.scanned({example, 5}, "sqEuclideanDistance"))
        << when;
  };
  EXPECT_EQ(nearest(), std::vector<std::string>{"8|1|0.0"});

  // Another connection commits.
  writer.exec("UPDATE Color_descriptors SET feature_data = X'' WHERE image_id IN (8, 9)");
  expectAsScanned("after another connection's update");
  EXPECT_NE(nearest().front().substr(0, 2), "8|");

  // This connection commits.
  reader.exec("UPDATE Color_descriptors SET feature_data = " + example + " WHERE image_id = 11");
  EXPECT_EQ(nearest(), std::vector<std::string>{"11|1|0.0"});

  // A transaction sees its own writes, and the held rows come back after it
  // rolls back.
  reader.exec("BEGIN; DELETE FROM Color_descriptors WHERE image_id = 11;");
  EXPECT_NE(nearest().front().substr(0, 3), "11|");
  expectAsScanned("inside the transaction");
  reader.exec("ROLLBACK");
  EXPECT_EQ(nearest(), std::vector<std::string>{"11|1|0.0"});

  // A commit that touches no descriptor still reads them again, and changes
  // nothing.
  writer.exec("PRAGMA user_version = 5");
  expectAsScanned("after a commit elsewhere");
}

// Each connection holds its own matrix, so two connections hold twice the bytes of one. Searching
// in turn rebuilds nothing and adds nothing. After the writer's commit, both read again and each
// gives its own scan's answer, while the total the test expects stays at twice one.
TEST_F(DescriptorRankingTest, ConnectionsSearchingInTurnEachHoldTheirOwn) {
  RankingConnection first(path);
  RankingConnection second(path);
  RankingConnection::Query const nearest5{example, 5};
  std::vector<std::string> const expected = first.scanned(nearest5, "cosineDistance");
  EXPECT_EQ(first.ranked(nearest5, "cosineDistance"), expected);
  std::size_t const one = heldDescriptorMatrixBytes();
  for (int turn = 0; turn < 2; ++turn) {
    EXPECT_EQ(second.ranked(nearest5, "cosineDistance"), expected);
    EXPECT_EQ(first.ranked(nearest5, "cosineDistance"), expected);
    EXPECT_EQ(heldDescriptorMatrixBytes(), 2 * one);
  }
  writer.exec("UPDATE Color_descriptors SET feature_data = X'' WHERE image_id = 8");
  EXPECT_EQ(second.ranked(nearest5, "cosineDistance"), second.scanned(nearest5, "cosineDistance"));
  EXPECT_EQ(first.ranked(nearest5, "cosineDistance"), first.scanned(nearest5, "cosineDistance"));
  EXPECT_NE(first.ranked(nearest5, "cosineDistance"), expected);
  EXPECT_EQ(heldDescriptorMatrixBytes(), 2 * one);
}

// Descriptors of 1 MB, four to a block of the held matrix: a matrix read again
// after a commit fills the blocks of the one it replaces, takes new ones as
// the table grows and lets the rest go as it shrinks.
TEST_F(DescriptorRankingTest, AMatrixReadAgainFollowsTheTableAcrossItsBlocks) {
  // 2^18 floats of 4 bytes each make 1 MiB per descriptor.
  constexpr std::size_t kLarge = std::size_t{1} << 18;
  writer.exec(
      "CREATE TABLE Large_descriptors (image_id INTEGER NOT NULL, region_id INTEGER NOT "
      "NULL, feature_data BLOB NOT NULL, PRIMARY KEY (image_id, region_id))");
  // SQLITE_TRANSIENT makes SQLite copy the buffer before each iteration's vector is destroyed.
  // ASSERT works inside this lambda because it returns void.
  auto const insert = [&](int first, int last) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(writer.handle(), "INSERT INTO Large_descriptors VALUES (?1, 1, ?2)", -1,
                           &statement, nullptr),
        SQLITE_OK);
    for (int image = first; image <= last; ++image) {
      // Every float of image n is 0.01 * n, and the example is 0.035 throughout, so the distance
      // grows with the gap between 0.01 * n and 0.035.
      std::vector<float> const descriptor(kLarge, 0.01F * static_cast<float>(image));
      sqlite3_bind_int(statement, 1, image);
      sqlite3_bind_blob(statement, 2, descriptor.data(), static_cast<int>(kLarge * sizeof(float)),
                        SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  };
  insert(1, 6);
  RankingConnection reader(path);
  std::string const large = blobLiteral(std::vector<float>(kLarge, 0.035F));
  auto const ranked = [&] {
    return reader.rows("SELECT image_id, distance FROM rankedDescriptors(" + large +
                       ", 'Large_descriptors', 1, 'sqEuclideanDistance', -1, -1) ORDER BY "
                       "distance");
  };
  auto const scanned = [&] {
    return reader.rows("SELECT image_id, sqEuclideanDistance(" + large +
                       ", feature_data) AS distance FROM Large_descriptors ORDER BY distance, "
                       "rowid");
  };
  EXPECT_EQ(ranked(), scanned());
  // This is the size held for six rows. Nine rows must hold more, and two rows less, so the matrix
  // read again takes new blocks and gives unused ones back.
  std::size_t const six = heldDescriptorMatrixBytes();
  insert(7, 9);
  EXPECT_EQ(ranked(), scanned());
  EXPECT_EQ(reader.rows("SELECT count(*) FROM rankedDescriptors(" + large +
                        ", 'Large_descriptors', 1, 'sqEuclideanDistance', -1, -1)"),
            std::vector<std::string>{"9"});
  EXPECT_GT(heldDescriptorMatrixBytes(), six);
  writer.exec("DELETE FROM Large_descriptors WHERE image_id > 2");
  EXPECT_EQ(ranked(), scanned());
  EXPECT_LT(heldDescriptorMatrixBytes(), six);
}

TEST_F(DescriptorRankingTest, RefusesWhatItCannotRank) {
  RankingConnection reader(path);
  // The measure is looked up by name, and an unknown one is refused with a message naming it.
  EXPECT_NE(reader
                .tryExec("SELECT * FROM rankedDescriptors(X'00', 'Color_descriptors', 1, "
                         "'nearness', 5, -1)")
                .find("no descriptor measure nearness"),
            std::string::npos);
  // The whole table argument is taken as one name and is not found. The count of 300 checked at
  // the end shows nothing after the quote ran.
  EXPECT_NE(reader
                .tryExec("SELECT * FROM rankedDescriptors(X'00', 'Missing\"; DROP TABLE x; --', "
                         "1, 'cosineDistance', 5, -1)")
                .find("no such table"),
            std::string::npos);
  // A call with too few arguments returns a non-empty error.
  EXPECT_NE(reader.tryExec("SELECT * FROM rankedDescriptors(X'00', 'Color_descriptors')"), "");
  EXPECT_EQ(writer.value("SELECT count(*) FROM Color_descriptors"), "300");
}

}  // namespace
}  // namespace qor::tessiv::engine::database::sqlite
