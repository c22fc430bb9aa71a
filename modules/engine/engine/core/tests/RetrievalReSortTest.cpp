// The re-sort of a result list: near-identical photos pulled up behind the
// first of them, within the re-sort limit and the move limit.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qor/tessiv/engine/core/RetrievalSession.hpp"

namespace qor::tessiv::engine {
namespace {

using database::operations::RetrievalResult;

// Rows named by file URI, each with a one-value descriptor (none for an
// empty vector), in the order given.
RetrievalResult rowsOf(std::vector<std::pair<std::string, std::vector<float>>> const& rows) {
  RetrievalResult result;
  unsigned long long id = 1;
  for (auto const& [uri, features] : rows) {
    result.elements().emplace_back(id++, 0.0F, uri, 0, 0, Thumbnail(), features);
  }
  return result;
}

std::string order(RetrievalResult const& result) {
  std::string out;
  for (auto const& row : result.elements()) out += std::get<2>(row);
  return out;
}

struct ReSortCase {
  char const* name;
  std::vector<std::pair<std::string, std::vector<float>>> rows;
  unsigned reSortLimit;
  unsigned moveLimit;
  char const* expected;
};

// Threshold 1 on squared distances: values 0 and 0.5 are close, 0 and 2 not.
// clang-format off
std::vector<ReSortCase> const kCases = {
    {"TwoRowsStayAsTheyAre",       {{"A", {0}}, {"B", {5}}},                       0, 0, "AB"},
    {"CloseRowJumpsAhead",         {{"A", {0}}, {"B", {2}}, {"C", {0.5F}}},        0, 0, "ACB"},
    {"WindowOfTwoSeesOnlyB",       {{"A", {0}}, {"B", {2}}, {"C", {0.5F}}},        0, 2, "ABC"},
    {"WindowOfOneMovesNothing",    {{"A", {0}}, {"B", {2}}, {"C", {0.5F}}},        0, 1, "ABC"},
    {"WindowOfThreeSeesC",         {{"A", {0}}, {"B", {2}}, {"C", {0.5F}}},        0, 3, "ACB"},
    {"GroupGrowsAlongAChain",      {{"A", {0}}, {"X", {9}}, {"B", {0.9F}},
                                    {"Y", {20}}, {"C", {1.8F}}},                   0, 0, "ABCXY"},
    {"ExactThresholdIsNotClose",   {{"A", {0}}, {"B", {5}}, {"C", {1}}},           0, 0, "ABC"},
    {"EmptyDataNeverJoins",        {{"A", {0}}, {"B", {5}}, {"C", {}}},            0, 0, "ABC"},
    {"EmptyDataRowOpensNoGroup",   {{"A", {}}, {"B", {5}}, {"C", {0}}},            0, 0, "ABC"},
    {"HeadEndsAtReSortLimit",      {{"A", {0}}, {"B", {2}}, {"C", {0.5F}}},        2, 0, "ABC"},
    {"DuplicateInHeadIsDropped",   {{"A", {0}}, {"B", {5}}, {"A", {7}}},           0, 0, "AB"},
    {"DuplicateInTailStays",       {{"A", {0}}, {"B", {5}}, {"A", {7}}},           2, 0, "ABA"},
    {"UnequalLengthsUseShorter",   {{"A", {0}}, {"B", {5}}, {"C", {0, 9}}},        0, 0, "ACB"},
};
// clang-format on

class ReSortTest : public ::testing::TestWithParam<ReSortCase> {};

TEST_P(ReSortTest, RegroupsNearIdenticalRows) {
  RetrievalResult result = rowsOf(GetParam().rows);
  RetrievalSession::reSortResults(result, 1.0F, GetParam().reSortLimit, GetParam().moveLimit);
  EXPECT_EQ(order(result), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ReSortTest, ::testing::ValuesIn(kCases),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::tessiv::engine
