/*
 * Checks the SQL functions for descriptor distances, hash codes and bit-code truncation that a
 * Sqlite3Database connection offers. Each check runs a one-cell SELECT on an in-memory database
 * and compares the text cell with worked values or with the C++ function of the same measure. The
 * fixture's cell helper binds blobs as ?1 and ?2, and number parses the answer as a double, so
 * most tests are tables of inputs pushed through those two helpers. Descriptors that cannot be
 * compared (NULL, NaN, infinity, empty or unequal lengths) must give each measure's largest value
 * on both the SQL and C++ sides. Every vector kernel set is also checked against the in-order
 * loops on misaligned memory.
 */
#include "qor/tessiv/engine/database/sqlite/SqlFunctions.hpp"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/algorithms/misc/LargestDistances.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"

namespace qor::tessiv::engine::database::sqlite {
namespace {

namespace misc = qor::algorithms::misc;

// Copies the floats' own bytes, in memory order, into a vector so they can be bound as a
// descriptor blob; {1, 2} gives 2 * sizeof(float) bytes.
std::vector<char> floats(std::initializer_list<float> values) {
  std::vector<char> bytes(values.size() * sizeof(float));
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

// Builds a blob from literal byte values such as 0xFF, converting each one to char.
std::vector<char> bytes(std::initializer_list<unsigned char> values) {
  return std::vector<char>(values.begin(), values.end());
}

// Gives each test a fresh in-memory connection through db, so tables made in one test never reach
// another.
class SqlFunctionsTest : public ::testing::Test {
 protected:
  // One cell of "SELECT <expression>" with ?1 and ?2 bound as blobs (an
  // absent argument stays NULL).
  std::string cell(std::string const& expression, std::vector<char> const* a,
                   std::vector<char> const* b = nullptr) {
    QueryParameters parameters;
    if (a != nullptr) parameters[1] = {*a, QueryParameterDataType::blob};
    if (b != nullptr) parameters[2] = {*b, QueryParameterDataType::blob};
    // The expression runs as the only subquery of a transaction, so its single row is the result's
    // row.
    TransactionQueries const queries{SubQuery{"SELECT " + expression, parameters}};
    RawQueryResult const result = db.executeQuery(queries);
    EXPECT_EQ(result.errorDescription, "");
    EXPECT_EQ(result.rowCount, 1u);
    return result.cells.empty() ? std::string("<none>") : result.cells.front();
  }
  double number(std::string const& expression, std::vector<char> const& a,
                std::vector<char> const& b) {
    // readDouble parses the text cell, so a real printed as 1.0 becomes the double the test
    // compares.
    return independent::readDouble(cell(expression, &a, &b));
  }

  // ":memory:" opens a private database that lives only as long as this connection.
  Sqlite3Database db{":memory:", false};
};

// One row of the worked-value table: the SQL function name, its two float blobs and the distance
// it must return.
struct DistanceCase {
  char const* function;
  std::vector<char> a;
  std::vector<char> b;
  double expected;
};

TEST_F(SqlFunctionsTest, DistancesGiveTheWorkedValues) {
  // Identical vectors give 0 for every measure. Orthogonal {1,0},{0,1} have cosine similarity 0
  // and give 0.5; opposite {1,2},{-1,-2} have -1 and give 1. Squared Euclidean of {1,-1},{0,5} is
  // 1 + 36 = 37; the ignore-negatives variant drops the pair holding -1 and leaves 1. Manhattan of
  // {1,2},{3,-1} is 2 + 3 = 5.
  std::vector<DistanceCase> const cases = {
      {"sqEuclideanDistance", floats({1, 2, 3}), floats({1, 2, 3}), 0.0},
      {"cosineDistance", floats({1, 2, 3}), floats({1, 2, 3}), 0.0},
      {"sqEuclideanIgnoreNegativesDistance", floats({1, 2, 3}), floats({1, 2, 3}), 0.0},
      {"manhattanDistance", floats({1, 2, 3}), floats({1, 2, 3}), 0.0},
      {"cosineDistance", floats({1, 0}), floats({0, 1}), 0.5},
      {"cosineDistance", floats({1, 2}), floats({-1, -2}), 1.0},
      {"sqEuclideanIgnoreNegativesDistance", floats({1, -1}), floats({0, 5}), 1.0},
      {"sqEuclideanDistance", floats({1, -1}), floats({0, 5}), 37.0},
      {"manhattanDistance", floats({1, 2}), floats({3, -1}), 5.0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.function);
    // The tolerance absorbs float rounding, and the trace names the function when a case fails.
    EXPECT_NEAR(number(std::string(c.function) + "(?1, ?2)", c.a, c.b), c.expected, 1e-6);
  }
}

TEST_F(SqlFunctionsTest, TrailingBytesAreIgnored) {
  // 9 bytes count as 2 floats, like the 8 of the second argument.
  std::vector<char> a = floats({1, 2});
  // 0x7F is a ninth byte that does not make up a whole float, so it must not change either sum.
  a.push_back(0x7F);
  std::vector<char> const b = floats({1, 4});
  // Only the second floats differ: (2 - 4)^2 = 4 and |2 - 4| = 2.
  EXPECT_DOUBLE_EQ(number("sqEuclideanDistance(?1, ?2)", a, b), 4.0);
  EXPECT_DOUBLE_EQ(number("manhattanDistance(?1, ?2)", a, b), 2.0);
}

TEST_F(SqlFunctionsTest, CosineDistanceOfDirectionlessVectorsIsTheLargestDistance) {
  // A zero vector used to give 0/0, stored as NULL, which ORDER BY puts first
  // as if it were a perfect match.
  std::vector<char> const zero = floats({0, 0, 0});
  std::vector<char> const some = floats({1, 2, 3});
  std::vector<char> const threeBytes = bytes({1, 2, 3});
  // A zero vector has no direction, so in either argument order the result is the largest cosine
  // distance, 1.
  EXPECT_EQ(number("cosineDistance(?1, ?2)", zero, some), 1.0);
  EXPECT_EQ(number("cosineDistance(?1, ?2)", some, zero), 1.0);
  // Three bytes hold no whole float, so both vectors are empty and count as directionless too.
  EXPECT_EQ(number("cosineDistance(?1, ?2)", threeBytes, threeBytes), 1.0);
  // typeof checks that the answer is a real value and not NULL.
  EXPECT_EQ(cell("typeof(cosineDistance(?1, ?2))", &zero, &some), "real");
  // A NULL argument also gives 1, printed by SQLite as the text 1.0.
  EXPECT_EQ(cell("cosineDistance(NULL, ?1)", &some), "1.0");

  // In a ranking the zero vector now comes last.
  std::vector<char> const query = floats({1, 0, 0});
  // ?3 is {1, 1, 0}: its similarity to the query is about 0.707, a distance near 0.146, well below
  // the zero vector's 1.
  QueryParameters parameters{{1, {query, QueryParameterDataType::blob}},
                             {2, {zero, QueryParameterDataType::blob}},
                             {3, {floats({1, 1, 0}), QueryParameterDataType::blob}}};
  // The inner UNION ALL gives two rows with their descriptor in column d, and ordering by the
  // distance to ?1 decides which name comes first.
  TransactionQueries const ranking{
      SubQuery{"SELECT name FROM (SELECT 'zero' AS name, ?2 AS d UNION ALL SELECT 'near', ?3) "
               "ORDER BY cosineDistance(?1, d)",
               parameters}};
  RawQueryResult const result = db.executeQuery(ranking);
  EXPECT_EQ(result.cells, (std::vector<std::string>{"near", "zero"}));
}

// The C++ side of each descriptor measure and its largest value.
struct Measure {
  char const* name;
  // Called with two float buffers and one float count shared by both; no length per side is
  // passed.
  float (*of)(void const*, void const*, std::size_t);
  // The value the SQL function must return when the two descriptors cannot be compared.
  float largest;
};

// Pairs each SQL function name with its C++ function and largest value, so each case below runs
// through all four measures.
constexpr Measure kMeasures[] = {
    {"sqEuclideanDistance", &sqEuclideanDistanceOf, misc::kLargestSqEuclideanDistance},
    {"sqEuclideanIgnoreNegativesDistance", &sqEuclideanIgnoreNegativesDistanceOf,
     misc::kLargestSqEuclideanIgnoreNegativesDistance},
    {"manhattanDistance", &manhattanDistanceOf, misc::kLargestManhattanDistance},
    {"cosineDistance", &cosineDistanceOf, misc::kLargestCosineDistance},
};

// Overload for vectors built at run time; memcpy is skipped for an empty vector, whose data() may
// be null, and an empty blob results.
std::vector<char> floats(std::vector<float> const& values) {
  std::vector<char> bytes(values.size() * sizeof(float));
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

TEST_F(SqlFunctionsTest, DescriptorsThatCannotBeComparedGetTheLargestDistanceOnBothSides) {
  // A NaN made the sums NULL, an empty or shorter descriptor gave 0 or read
  // over the first one's length only, and the C++ squared distance said 0 for
  // an empty vector: each looked like a perfect match.
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  struct Case {
    char const* what;
    std::vector<float> a;
    std::vector<float> b;
    bool comparable;
  };
  // Only the first case is comparable. The others hold NaN, an infinity met by itself (inf - inf
  // is NaN), or empty or unequal lengths, and each must yield the largest value.
  std::vector<Case> const cases = {
      {"equal lengths", {1, -1, 2}, {0, 5, 2}, true},
      {"NaN in the query", {1, nan, 3}, {1, 2, 3}, false},
      {"NaN in the stored descriptor", {1, 2, 3}, {1, 2, nan}, false},
      {"NaN beside a negative value", {-1, nan}, {1, 2}, false},
      {"infinity against itself", {inf, 0}, {inf, 0}, false},
      {"empty query", {}, {1, 2, 3}, false},
      {"both empty", {}, {}, false},
      {"stored descriptor shorter", {1, 2, 3}, {1, 2}, false},
      {"stored descriptor longer", {1, 2}, {1, 2, 3}, false},
  };
  for (Case const& c : cases) {
    std::vector<char> const a = floats(c.a);
    std::vector<char> const b = floats(c.b);
    for (Measure const& m : kMeasures) {
      SCOPED_TRACE(std::string(c.what) + ", " + m.name);
      // The SQL result is a double; narrowing it to float lets it match the C++ float exactly.
      auto const sql = static_cast<float>(number(std::string(m.name) + "(?1, ?2)", a, b));
      // A comparable pair has one shared length, so c.a.size() serves as the count; an
      // uncomparable pair expects the constant without calling the C++ function.
      float const expected = c.comparable ? m.of(c.a.data(), c.b.data(), c.a.size()) : m.largest;
      EXPECT_EQ(sql, expected);
      if (c.comparable) {
        // A real distance must stay strictly below the largest value, or it could not be told
        // apart from an uncomparable pair.
        EXPECT_LT(sql, m.largest);
      }
      if (std::string(m.name) == "sqEuclideanDistance") {
        // computeDistance with a limit of float max must agree with the SQL function in every
        // case, uncomparable ones included.
        EXPECT_EQ(misc::computeDistance(c.a, c.b, std::numeric_limits<float>::max()), sql);
      }
    }
  }
  for (Measure const& m : kMeasures) {
    SCOPED_TRACE(m.name);
    std::vector<char> const some = floats({1, 2, 3});
    // A NULL on either side gives the largest value, and typeof shows that a comparable pair
    // yields a real.
    EXPECT_EQ(independent::readDouble(cell(std::string(m.name) + "(NULL, ?1)", &some)), m.largest);
    EXPECT_EQ(independent::readDouble(cell(std::string(m.name) + "(?1, NULL)", &some)), m.largest);
    EXPECT_EQ(cell("typeof(" + std::string(m.name) + "(?1, ?2))", &some, &some), "real");
  }
}

TEST_F(SqlFunctionsTest, UncomparableDescriptorsRankLastAndPassNoLimit) {
  // Such rows came first in a ranking at distance 0 (or NULL), and an empty
  // query vector was within every limit of every photo.
  float const nan = std::numeric_limits<float>::quiet_NaN();
  // Three of the five descriptors cannot be compared with a three-float query: one holds NaN, one
  // is empty and one has only two floats.
  std::vector<std::pair<std::string, std::vector<float>>> const photos = {{"near", {1, 0, 0}},
                                                                          {"far", {0, 1, 0}},
                                                                          {"nan", {nan, 0, 0}},
                                                                          {"empty", {}},
                                                                          {"short", {1, 0}}};
  // d is NOT NULL, so the empty descriptor must be stored as an empty blob rather than NULL.
  std::vector<SubQuery> setup{{"CREATE TABLE photos (name TEXT, d BLOB NOT NULL)", {}}};
  for (auto const& [name, descriptor] : photos) {
    // Each row gets its own INSERT subquery with its descriptor bound as ?1, and the whole setup
    // commits as one transaction.
    setup.push_back({"INSERT INTO photos VALUES ('" + name + "', ?1)",
                     {{1, {floats(descriptor), QueryParameterDataType::blob}}}});
  }
  ASSERT_EQ(db.executeQuery(TransactionQueries{setup}).errorDescription, "");

  // Runs one statement with the query descriptor bound as ?1 and returns its cells, one name per
  // row.
  auto const names = [this](std::string const& sql, std::vector<float> const& query) {
    QueryParameters parameters{{1, {floats(query), QueryParameterDataType::blob}}};
    RawQueryResult const result = db.executeQuery(TransactionQueries{SubQuery{sql, parameters}});
    EXPECT_EQ(result.errorDescription, "");
    return result.cells;
  };
  for (Measure const& m : kMeasures) {
    SCOPED_TRACE(m.name);
    // near is at 0 and far at 2 (0.5 for the cosine distance).
    std::string const distance = std::string(m.name) + "(?1, d)";
    // Each limit lies between far's distance and the largest value: 2.5 above 2, and 0.75 above
    // 0.5.
    std::string const limit = std::string(m.name) == "cosineDistance" ? "0.75" : "2.5";
    // The three uncomparable rows tie at the largest value, so the second ORDER BY key puts them
    // in name order: empty, nan, short.
    EXPECT_EQ(names("SELECT name FROM photos ORDER BY " + distance + ", name", {1, 0, 0}),
              (std::vector<std::string>{"near", "far", "empty", "nan", "short"}));
    EXPECT_EQ(names("SELECT name FROM photos WHERE " + distance + " <= " + limit + " ORDER BY " +
                        distance,
                    {1, 0, 0}),
              (std::vector<std::string>{"near", "far"}));
    // With an empty query every row is uncomparable, so every distance is the largest one, above
    // the limit, and no row passes.
    EXPECT_EQ(names("SELECT name FROM photos WHERE " + distance + " <= " + limit, {}),
              std::vector<std::string>{});
  }
}

// Every kernel set against the in-order loops: the four measures of one set
// with their in-order counterparts.
struct KernelMeasure {
  char const* name;
  // Pointer to the DescriptorKernels member that holds one measure, applied to any kernel set with
  // .*.
  DescriptorDistance DescriptorKernels::*of;
  float largest;
};

// The same four measures, keyed by kernel member instead of by SQL function name.
constexpr KernelMeasure kKernelMeasures[] = {
    {"sqEuclidean", &DescriptorKernels::sqEuclidean, misc::kLargestSqEuclideanDistance},
    {"cosine", &DescriptorKernels::cosine, misc::kLargestCosineDistance},
    {"sqEuclideanIgnoreNegatives", &DescriptorKernels::sqEuclideanIgnoreNegatives,
     misc::kLargestSqEuclideanIgnoreNegativesDistance},
    {"manhattan", &DescriptorKernels::manhattan, misc::kLargestManhattanDistance},
};

TEST(DescriptorKernelsTest, EveryKernelSetAgreesWithTheInOrderLoops) {
  // The vector kernels sum in lanes and blocks and read the last n mod 8
  // floats as a padded block: a sum may differ from the in-order one in its
  // last bits, never more, and the cases of the largest value must stay.
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  float const tiny = std::numeric_limits<float>::denorm_min();
  struct Case {
    std::string what;
    std::vector<float> a;
    std::vector<float> b;
  };
  // A fixed seed keeps the random descriptors, and so any failure, the same on every run.
  std::mt19937 random(768);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  // Draws n standard-normal floats, so the sums mix signs.
  auto const noise = [&](std::size_t n) {
    std::vector<float> v(n);
    for (float& x : v) x = normal(random);
    return v;
  };
  // Takes v by value, so each call returns a changed copy and leaves the case vectors as they
  // were.
  auto const with = [](std::vector<float> v, std::size_t at, float value) {
    v[at] = value;
    return v;
  };
  std::vector<Case> cases;
  // Lengths below, at and around the block widths of 8 and 16, and real ones.
  for (std::size_t n : {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 128, 512, 768, 1001}) {
    std::string const length = std::to_string(n) + " floats";
    std::vector<float> const a = noise(n);
    std::vector<float> const b = noise(n);
    cases.push_back({length, a, b});
    cases.push_back({length + ", equal", a, a});
    // Zero vectors reach the cosine's directionless case; the NaN, infinity and overflow cases
    // check that every kernel keeps the largest value or the infinity.
    cases.push_back({length + ", zero query", std::vector<float>(n, 0.0f), b});
    cases.push_back({length + ", zero stored", a, std::vector<float>(n, 0.0f)});
    // The NaN goes in the last float and then in the first one; for n = 1 these are the same
    // float.
    cases.push_back({length + ", NaN last", a, with(b, n - 1, nan)});
    cases.push_back({length + ", NaN first", with(a, 0, nan), b});
    cases.push_back(
        {length + ", NaN beside a negative", with(a, n - 1, -1.0f), with(b, n - 1, nan)});
    cases.push_back({length + ", infinity last", a, with(b, n - 1, inf)});
    cases.push_back(
        {length + ", infinity against itself", with(a, n / 2, inf), with(b, n / 2, inf)});
    // 3e19 squared is 9e38, beyond float's largest value of about 3.4e38, so squaring it
    // overflows.
    cases.push_back({length + ", square overflows", with(a, n - 1, 3e19f), b});
    // denorm_min against its negative feeds subnormal inputs through the lane sums.
    cases.push_back({length + ", subnormal", with(a, 0, tiny), with(b, 0, -tiny)});
  }
  // With n = 0 the kernels read no float at all.
  cases.push_back({"none", {}, {}});
  std::vector<float> all(768);
  // Values cycle through -3..3, and 1e4 at index 5 makes the sums large.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<float>(i % 7) - 3.0f;
  cases.push_back({"large sums", all, with(all, 5, 1e4f)});

  // The in-order set is the reference; the assertion requires it to be the first available set, so
  // it is also compared with itself.
  DescriptorKernels const& inOrder = inOrderDescriptorKernels();
  std::vector<DescriptorKernels> const kernels = availableDescriptorKernels();
  ASSERT_STREQ(kernels.front().name, inOrder.name);
  for (Case const& c : cases) {
    // Blob memory has no alignment: read from one byte past an aligned start.
    std::vector<char> a(c.a.size() * sizeof(float) + 1);
    std::vector<char> b(c.b.size() * sizeof(float) + 1);
    if (!c.a.empty()) std::memcpy(a.data() + 1, c.a.data(), c.a.size() * sizeof(float));
    if (!c.b.empty()) std::memcpy(b.data() + 1, c.b.data(), c.b.size() * sizeof(float));
    for (KernelMeasure const& m : kKernelMeasures) {
      // Both buffers share c.a.size(), since every case above pairs vectors of equal length.
      float const expected = (inOrder.*m.of)(a.data() + 1, b.data() + 1, c.a.size());
      for (DescriptorKernels const& k : kernels) {
        SCOPED_TRACE(c.what + ", " + m.name + ", " + k.name);
        float const got = (k.*m.of)(a.data() + 1, b.data() + 1, c.a.size());
        // Largest values and infinities must be reproduced bit for bit, not approximately.
        if (expected == m.largest || std::isinf(expected)) {
          EXPECT_EQ(got, expected);
        } else if (std::string(m.name) == "cosine") {
          // 0.5 - 0.5 * similarity: the similarity within 1e-5 of its scale 1.
          EXPECT_NEAR(got, expected, 1e-5f);
        } else if (c.a == c.b) {
          // Equal vectors must give exactly 0 in every set: every difference is zero, so no
          // rounding can enter.
          EXPECT_EQ(got, 0.0f);
        } else {
          // Other sums may differ only by a relative 1e-5, the rounding from summing in another
          // order.
          EXPECT_NEAR(got, expected, 1e-5f * std::fabs(expected));
        }
      }
    }
  }
  // The functions the SQL side calls run the last set.
  std::vector<float> const a = noise(33);
  std::vector<float> const b = noise(33);
  // kernels.back() is the set that the distance functions use; 33 floats cover whole blocks plus a
  // tail.
  EXPECT_EQ(cosineDistanceOf(a.data(), b.data(), a.size()),
            kernels.back().cosine(a.data(), b.data(), a.size()));
  EXPECT_EQ(manhattanDistanceOf(a.data(), b.data(), a.size()),
            kernels.back().manhattan(a.data(), b.data(), a.size()));
}

TEST_F(SqlFunctionsTest, CodesThatCannotBeComparedGetTheLargestDistanceOnBothSides) {
  // The library called a level width of 0 identical (0) where the SQL
  // function answered 2147483647.
  struct Case {
    char const* what;
    std::vector<char> a;
    std::vector<char> b;
    unsigned c;
    unsigned q;
    bool comparable;
  };
  // c is the code's bit count and q its level width. Only the two-bit and four-bit cases are
  // comparable; widths of 0, 3 or 16, unequal lengths or empty codes must give the largest hash
  // distance.
  std::vector<Case> const cases = {
      {"two-bit levels", bytes({0x1B}), bytes({0x00}), 8, 2, true},
      {"four-bit levels", bytes({0x00, 0x0C}), bytes({0x00, 0x00}), 16, 4, true},
      {"level width 0", bytes({0x1B}), bytes({0x00}), 8, 0, false},
      {"level width 0, equal codes", bytes({0x1B}), bytes({0x1B}), 8, 0, false},
      {"level width 3", bytes({0x1B}), bytes({0x00}), 8, 3, false},
      {"level width 16", bytes({0x1B, 0x01}), bytes({0x00, 0x00}), 16, 16, false},
      {"codes of different lengths", bytes({0x1B, 0x00}), bytes({0x1B}), 8, 2, false},
      {"empty codes", bytes({}), bytes({}), 8, 2, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::string const expression =
        "matchHashes(?1, ?2, " + std::to_string(c.c) + ", " + std::to_string(c.q) + ")";
    // The cell is an integer's decimal text; the largest value fits stoll and converts to unsigned
    // for the comparison.
    auto const sql = static_cast<unsigned>(std::stoll(cell(expression, &c.a, &c.b)));
    EXPECT_EQ(c.comparable, sql != misc::kLargestHashDistance);
    if (c.a.size() == c.b.size() && !c.a.empty()) {
      // The library is called only when both buffers have one equal, non-empty length, and its
      // answer must match the SQL one.
      EXPECT_EQ(misc::matchHashes(c.a.data(), c.b.data(), c.c, c.q), sql);
      if (!c.comparable) {
        // Passing 1000 as a fifth argument must still give the largest distance for uncomparable
        // codes.
        EXPECT_EQ(misc::matchHashes(c.a.data(), c.b.data(), c.c, c.q, 1000u), sql);
      }
    }
  }
}

TEST_F(SqlFunctionsTest, MatchHashesSumsLevelDifferences) {
  std::vector<char> const a1 = bytes({0x1B});
  std::vector<char> const b1 = bytes({0x00});
  EXPECT_EQ(cell("matchHashes(?1, ?2, 8, 2)", &a1, &b1), "6");  // levels 3, 2, 1, 0
  // With 16 bits the fifth level is the low two bits of the second byte.
  std::vector<char> const a2 = bytes({0x00, 0x03});
  std::vector<char> const b2 = bytes({0x00, 0x00});
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 2)", &a2, &b2), "3");
  std::vector<char> const a3 = bytes({0x00, 0x0C});
  // 0x0C sets bits 2 and 3 of the second byte. As two-bit levels, one of them is 3 against 0,
  // giving 3; read as one four-bit level it is 12.
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 2)", &a3, &b2), "3");
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 4)", &a3, &b2), "12");
  // The first level counts even when C < Q.
  EXPECT_EQ(cell("matchHashes(?1, ?2, 1, 2)", &a1, &b1), "3");
}

TEST_F(SqlFunctionsTest, MatchHashesRefusesArgumentsItCannotReadSafely) {
  // INT_MAX is the refusal answer, and each refused call must return it as text.
  std::string const worst = std::to_string(INT_MAX);
  std::vector<char> const one = bytes({0x1B});
  std::vector<char> const two = bytes({0x1B, 0x01});
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 2)", &one, &two), worst);  // a too short
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 2)", &two, &one), worst);  // b too short
  EXPECT_EQ(cell("matchHashes(?1, ?2, 8, 3)", &one, &one), worst);   // 3 does not divide 8
  EXPECT_EQ(cell("matchHashes(?1, ?2, 8, 0)", &one, &one), worst);
  // A NULL code is refused the same way; only one blob is bound here.
  EXPECT_EQ(cell("matchHashes(?1, NULL, 8, 2)", &one), worst);
  // Equal codes of the right length give 0, so the refusals above come from the arguments and not
  // from the bytes.
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 2)", &two, &two), "0");
}

TEST_F(SqlFunctionsTest, TruncateBitcodeCutsAndMasks) {
  struct Case {
    std::vector<char> code;
    int bits;
    std::vector<char> expected;
  };
  // The first bits are kept and the rest of the last kept byte is cleared, so 12 bits of FF FF
  // leave FF F0 and 15 leave FF FE. Whole bytes past the cut are dropped, and a count of 0 or
  // below gives an empty blob.
  std::vector<Case> const cases = {
      {bytes({0xFF}), 1, bytes({0x80})},
      {bytes({0xFF, 0xFF}), 12, bytes({0xFF, 0xF0})},
      {bytes({0xAB, 0xCD}), 8, bytes({0xAB})},
      {bytes({0xAB, 0xCD, 0xEF}), 16, bytes({0xAB, 0xCD})},
      {bytes({0xFF, 0xFF}), 15, bytes({0xFF, 0xFE})},
      {bytes({0xAB}), 0, bytes({})},
      {bytes({0xAB}), -3, bytes({})},
      {bytes({0xAB}), 12, bytes({0xAB})},  // shorter than asked: returned whole
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.bits);
    // The cell holds the blob's raw bytes, turned back into a vector for comparison.
    std::string const result = cell("truncateBitcode(?1, " + std::to_string(c.bits) + ")", &c.code);
    EXPECT_EQ(std::vector<char>(result.begin(), result.end()), c.expected);
  }
  // A NULL code stays NULL, while a zero cut still gives a blob, only an empty one.
  EXPECT_EQ(cell("typeof(truncateBitcode(NULL, 8))", nullptr), "null");
  std::vector<char> const code = bytes({0xAB});
  EXPECT_EQ(cell("typeof(truncateBitcode(?1, 0))", &code), "blob");
}

}  // namespace
}  // namespace qor::tessiv::engine::database::sqlite
