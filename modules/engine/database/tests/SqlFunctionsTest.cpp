#include "qor/tessiv/engine/database/sqlite/SqlFunctions.hpp"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"

namespace qor::tessiv::engine::database::sqlite {
namespace {

std::vector<char> floats(std::initializer_list<float> values) {
  std::vector<char> bytes(values.size() * sizeof(float));
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

std::vector<char> bytes(std::initializer_list<unsigned char> values) {
  return std::vector<char>(values.begin(), values.end());
}

class SqlFunctionsTest : public ::testing::Test {
 protected:
  // One cell of "SELECT <expression>" with ?1 and ?2 bound as blobs (an
  // absent argument stays NULL).
  std::string cell(std::string const& expression, std::vector<char> const* a,
                   std::vector<char> const* b = nullptr) {
    QueryParameters parameters;
    if (a != nullptr) parameters[1] = {*a, QueryParameterDataType::blob};
    if (b != nullptr) parameters[2] = {*b, QueryParameterDataType::blob};
    TransactionQueries const queries{SubQuery{"SELECT " + expression, parameters}};
    RawQueryResult const result = db.executeQuery(queries);
    EXPECT_EQ(result.errorDescription, "");
    EXPECT_EQ(result.rowCount, 1u);
    return result.cells.empty() ? std::string("<none>") : result.cells.front();
  }
  double number(std::string const& expression, std::vector<char> const& a,
                std::vector<char> const& b) {
    return std::stod(cell(expression, &a, &b));
  }

  Sqlite3Database db{":memory:", false};
};

struct DistanceCase {
  char const* function;
  std::vector<char> a;
  std::vector<char> b;
  double expected;
};

TEST_F(SqlFunctionsTest, DistancesGiveTheWorkedValues) {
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
      // Three bytes hold no float: the sums are 0.
      {"sqEuclideanDistance", bytes({1, 2, 3}), bytes({4, 5, 6}), 0.0},
      {"sqEuclideanIgnoreNegativesDistance", bytes({1, 2, 3}), bytes({4, 5, 6}), 0.0},
      {"manhattanDistance", bytes({1, 2, 3}), bytes({4, 5, 6}), 0.0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.function);
    EXPECT_NEAR(number(std::string(c.function) + "(?1, ?2)", c.a, c.b), c.expected, 1e-6);
  }
}

TEST_F(SqlFunctionsTest, ElementCountComesFromTheFirstArgument) {
  // 9 bytes count as 2 floats; the trailing byte and b's third float are
  // ignored.
  std::vector<char> a = floats({1, 2});
  a.push_back(0x7F);
  std::vector<char> const b = floats({1, 4, 100});
  EXPECT_DOUBLE_EQ(number("sqEuclideanDistance(?1, ?2)", a, b), 4.0);
  EXPECT_DOUBLE_EQ(number("manhattanDistance(?1, ?2)", a, b), 2.0);
}

TEST_F(SqlFunctionsTest, CosineDistanceOfDirectionlessVectorsIsTheLargestDistance) {
  // A zero vector used to give 0/0, stored as NULL, which ORDER BY puts first
  // as if it were a perfect match.
  std::vector<char> const zero = floats({0, 0, 0});
  std::vector<char> const some = floats({1, 2, 3});
  std::vector<char> const threeBytes = bytes({1, 2, 3});
  EXPECT_EQ(number("cosineDistance(?1, ?2)", zero, some), 1.0);
  EXPECT_EQ(number("cosineDistance(?1, ?2)", some, zero), 1.0);
  EXPECT_EQ(number("cosineDistance(?1, ?2)", threeBytes, threeBytes), 1.0);
  EXPECT_EQ(cell("typeof(cosineDistance(?1, ?2))", &zero, &some), "real");
  EXPECT_EQ(cell("cosineDistance(NULL, ?1)", &some), "1.0");

  // In a ranking the zero vector now comes last.
  std::vector<char> const query = floats({1, 0, 0});
  QueryParameters parameters{{1, {query, QueryParameterDataType::blob}},
                             {2, {zero, QueryParameterDataType::blob}},
                             {3, {floats({1, 1, 0}), QueryParameterDataType::blob}}};
  TransactionQueries const ranking{
      SubQuery{"SELECT name FROM (SELECT 'zero' AS name, ?2 AS d UNION ALL SELECT 'near', ?3) "
               "ORDER BY cosineDistance(?1, d)",
               parameters}};
  RawQueryResult const result = db.executeQuery(ranking);
  EXPECT_EQ(result.cells, (std::vector<std::string>{"near", "zero"}));
}

TEST_F(SqlFunctionsTest, ShorterSecondDescriptorIsNeverReadPastItsEnd) {
  std::vector<char> const a = floats({1, 2, 3});
  std::vector<char> const shortB = floats({1, 2});
  for (char const* function :
       {"sqEuclideanDistance", "sqEuclideanIgnoreNegativesDistance", "manhattanDistance"}) {
    SCOPED_TRACE(function);
    EXPECT_TRUE(std::isinf(number(std::string(function) + "(?1, ?2)", a, shortB)));
    EXPECT_TRUE(std::isinf(std::stod(cell(std::string(function) + "(?1, NULL)", &a))));
    EXPECT_EQ(number(std::string(function) + "(?1, ?2)", shortB, a) >= 0.0, true);
  }
  EXPECT_EQ(number("cosineDistance(?1, ?2)", a, shortB), 1.0);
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
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 2)", &a3, &b2), "3");
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 4)", &a3, &b2), "12");
  // The first level counts even when C < Q.
  EXPECT_EQ(cell("matchHashes(?1, ?2, 1, 2)", &a1, &b1), "3");
}

TEST_F(SqlFunctionsTest, MatchHashesRefusesArgumentsItCannotReadSafely) {
  std::string const worst = std::to_string(INT_MAX);
  std::vector<char> const one = bytes({0x1B});
  std::vector<char> const two = bytes({0x1B, 0x01});
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 2)", &one, &two), worst);  // a too short
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 2)", &two, &one), worst);  // b too short
  EXPECT_EQ(cell("matchHashes(?1, ?2, 8, 3)", &one, &one), worst);   // 3 does not divide 8
  EXPECT_EQ(cell("matchHashes(?1, ?2, 8, 0)", &one, &one), worst);
  EXPECT_EQ(cell("matchHashes(?1, NULL, 8, 2)", &one), worst);
  EXPECT_EQ(cell("matchHashes(?1, ?2, 16, 2)", &two, &two), "0");
}

TEST_F(SqlFunctionsTest, TruncateBitcodeCutsAndMasks) {
  struct Case {
    std::vector<char> code;
    int bits;
    std::vector<char> expected;
  };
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
    std::string const result = cell("truncateBitcode(?1, " + std::to_string(c.bits) + ")", &c.code);
    EXPECT_EQ(std::vector<char>(result.begin(), result.end()), c.expected);
  }
  EXPECT_EQ(cell("typeof(truncateBitcode(NULL, 8))", nullptr), "null");
  std::vector<char> const code = bytes({0xAB});
  EXPECT_EQ(cell("typeof(truncateBitcode(?1, 0))", &code), "blob");
}

}  // namespace
}  // namespace qor::tessiv::engine::database::sqlite
