// The pairwise row scan over codes held back to back: every kernel finds
// exactly the pairs the limited level walk finds, for every level width and
// the code lengths in use, also with codes that cannot be compared.

#include "qor/algorithms/misc/CodeRows.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qor/algorithms/misc/HashMatching.hpp"

namespace {

using qor::algorithms::misc::CodeRows;
using qor::algorithms::misc::CodeScanKernel;
using qor::algorithms::misc::matchHashes;
using qor::algorithms::misc::supportedCodeScanKernels;

struct Shape {
  unsigned c;
  unsigned q;
  std::size_t count = 60;
};

// Random codes of `bytes` bytes; every fifth a copy of an earlier one with a
// few levels changed, so that some pairs fall within small limits.
std::vector<std::vector<char>> codes(std::size_t count, std::size_t bytes, std::mt19937& random) {
  std::vector<std::vector<char>> result;
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<char> code(bytes);
    if (i % 5 == 4) {
      code = result[i / 2];
      code[random() % bytes] ^= static_cast<char>(random() & 0x11);
    } else {
      for (char& byte : code) byte = static_cast<char>(random() & 0xFF);
    }
    result.push_back(code);
  }
  return result;
}

// Pairs (i, j), i < j, found by scanning every row.
std::vector<std::pair<int, int>> scanned(CodeRows const& rows, unsigned limit,
                                         CodeScanKernel kernel) {
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<int> hits;
    rows.scanRow(i, limit, hits, kernel);
    for (int j : hits) pairs.emplace_back(static_cast<int>(i), j);
  }
  return pairs;
}

// The pairs the limited walk finds for codes of equal stored length.
std::vector<std::pair<int, int>> walked(std::vector<std::vector<char>> const& codes, Shape shape,
                                        std::size_t needed, unsigned limit) {
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    for (std::size_t j = i + 1; j < codes.size(); ++j) {
      if (codes[i].size() != codes[j].size() || codes[i].size() < needed) continue;
      if (matchHashes(codes[i].data(), codes[j].data(), shape.c, shape.q, limit) <= limit) {
        pairs.emplace_back(static_cast<int>(i), static_cast<int>(j));
      }
    }
  }
  return pairs;
}

TEST(CodeRowsTest, EveryKernelFindsThePairsOfTheLevelWalk) {
  std::mt19937 random(7);
  // clang-format off
  std::vector<Shape> const shapes = {
      {256, 4}, {256, 1}, {256, 8}, {256, 2}, {128, 4}, {512, 4}, {32, 2}, {64, 1}, {12, 4},
      // Levels that fill no whole vector, in rows longer than a chunk of the
      // scan.
      {64, 4, 600}, {100, 4, 300}, {24, 8, 300}};
  // clang-format on
  for (Shape const shape : shapes) {
    std::size_t const bytes = (shape.c + 7) / 8;
    std::vector<std::vector<char>> const input = codes(shape.count, bytes, random);
    CodeRows const rows(input, shape.c, shape.q);
    for (unsigned const limit : {0u, 3u, 25u, 60u, 200u, 100000u}) {
      auto const expected = walked(input, shape, bytes, limit);
      for (CodeScanKernel const kernel : supportedCodeScanKernels()) {
        EXPECT_EQ(scanned(rows, limit, kernel), expected)
            << "C " << shape.c << " Q " << shape.q << " limit " << limit << " kernel "
            << static_cast<int>(kernel);
      }
    }
  }
}

TEST(CodeRowsTest, CodesOfAnotherLengthOrTooShortMatchNothing) {
  // Stored codes of one mapper have one length; a damaged row must never look
  // near, as the SQL function decides.
  std::vector<std::vector<char>> const input = {std::vector<char>(32, 0), std::vector<char>(32, 0),
                                                std::vector<char>(33, 0), std::vector<char>(16, 0),
                                                std::vector<char>(33, 0), {}};
  CodeRows const rows(input, 256, 4);
  for (CodeScanKernel const kernel : supportedCodeScanKernels()) {
    EXPECT_EQ(scanned(rows, 0, kernel), (std::vector<std::pair<int, int>>{{0, 1}, {2, 4}}))
        << static_cast<int>(kernel);
  }
}

}  // namespace
