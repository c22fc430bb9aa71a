#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/algorithms/misc/LargestDistances.hpp"

namespace {

using qor::algorithms::misc::computeDistance;
using qor::algorithms::misc::kLargestHashDistance;
using qor::algorithms::misc::kLargestSqEuclideanDistance;
using qor::algorithms::misc::matchHashes;
using qor::algorithms::misc::matchHashesRow;

// The level-by-level walk, kept deliberately plain so that the word-wise
// implementation can be checked against it.
unsigned referenceMatch(char const* a, char const* b, unsigned c, unsigned q, bool limited,
                        unsigned limit) {
  auto const* ua = reinterpret_cast<unsigned char const*>(a);
  auto const* ub = reinterpret_cast<unsigned char const*>(b);
  unsigned const mask = ((1u << q) - 1u) & 0xFFu;
  unsigned const levels = c / q;
  auto diff = [](unsigned x, unsigned y) { return x > y ? x - y : y - x; };
  unsigned sum = diff(ua[0] & mask, ub[0] & mask);
  if (levels < 2) {
    return sum;
  }
  unsigned offset = 0;
  unsigned index = 0;
  for (unsigned k = 1; k < levels; ++k) {
    offset += q;
    if (offset == 8) {
      offset = 0;
      ++index;
    }
    sum += diff((ua[index] >> offset) & mask, (ub[index] >> offset) & mask);
    if (limited && sum > limit) {
      return sum;
    }
  }
  return sum;
}

struct WorkedCase {
  std::string name;
  std::vector<unsigned char> a;
  std::vector<unsigned char> b;
  unsigned c;
  unsigned q;
  unsigned full;
  int limit;  // -1: no limited call
  unsigned limited;
};

TEST(MatchHashes, WorkedValues) {
  std::vector<WorkedCase> const cases = {
      {"two-bit levels low bits first", {0b11100100}, {0}, 8, 2, 6, 2, 3},
      {"limit reached exactly does not stop", {0b11100100}, {0}, 8, 2, 6, 3, 6},
      {"0x1B levels 3 2 1 0", {0x1B}, {0x00}, 8, 2, 6, 0, 5},
      {"fifth two-bit level is the second byte's low bits",
       {0x00, 0x03},
       {0x00, 0x00},
       16,
       2,
       3,
       -1,
       0},
      {"whole bytes compare unsigned", {0xFF, 0xFF}, {0x00, 0x00}, 16, 8, 510, 0, 510},
      {"code shorter than two levels compares low bits of byte 0", {0xF3}, {0x01}, 4, 4, 2, 0, 2},
      {"code shorter than one level still compares level 0", {0xF3}, {0x01}, 2, 4, 2, 0, 2},
      {"zero length still compares level 0", {0x05}, {0x00}, 0, 1, 1, 0, 1},
      {"first level alone never stops the walk", {0x0F, 0x01}, {0x00, 0x00}, 16, 8, 16, 3, 16},
      {"one-bit levels count differing bits",
       {0xF0, 0x0F, 0x01},
       {0x0F, 0x0F, 0x00},
       24,
       1,
       9,
       -1,
       0},
      {"levels past c are ignored", {0xFF, 0xFF}, {0x00, 0x00}, 12, 4, 45, -1, 0},
  };
  for (auto const& t : cases) {
    SCOPED_TRACE(t.name);
    auto const* a = reinterpret_cast<char const*>(t.a.data());
    auto const* b = reinterpret_cast<char const*>(t.b.data());
    EXPECT_EQ(matchHashes(a, b, t.c, t.q), t.full);
    EXPECT_EQ(matchHashes(b, a, t.c, t.q), t.full);
    if (t.limit >= 0) {
      EXPECT_EQ(matchHashes(a, b, t.c, t.q, static_cast<unsigned>(t.limit)), t.limited);
    }
  }
}

// Every result, including the partial sum returned above the limit, must be
// that of the plain walk, for every level width, code length, alignment and
// limit.
TEST(MatchHashes, AgreesWithPlainWalkOnRandomCodes) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<unsigned char> a(96), b(96);
  for (unsigned q : {1u, 2u, 4u, 8u}) {
    for (int round = 0; round < 4000; ++round) {
      unsigned const c = round < 2000 ? (round % 2 == 0 ? 256u : 128u)
                                      : std::uniform_int_distribution<unsigned>(0, 640)(random);
      for (auto& x : a) x = static_cast<unsigned char>(byte(random));
      // Near codes as well as far ones, so that small limits are met.
      int const flips = round % 3 == 0 ? 1 + round % 7 : 96;
      b = a;
      for (int f = 0; f < flips; ++f) {
        b[std::uniform_int_distribution<int>(0, 95)(random)] =
            static_cast<unsigned char>(byte(random));
      }
      // Exact-size heap copies at unaligned starts, so that a memory
      // checker sees any read past ceil(c / 8) bytes.
      std::size_t const shift = round % 5;
      std::size_t const bytes = std::max<std::size_t>(1, (c + 7) / 8);
      std::vector<char> const codeA(a.begin() + shift, a.begin() + shift + bytes);
      std::vector<char> const codeB(b.begin() + shift, b.begin() + shift + bytes);
      char const* pa = codeA.data();
      char const* pb = codeB.data();
      unsigned const full = referenceMatch(pa, pb, c, q, false, 0);
      ASSERT_EQ(matchHashes(pa, pb, c, q), full) << "q=" << q << " c=" << c;
      for (unsigned limit : {0u, 1u, full / 4, full / 2, full == 0 ? 0u : full - 1, full, full + 1,
                             std::uniform_int_distribution<unsigned>(0, full + 10)(random)}) {
        ASSERT_EQ(matchHashes(pa, pb, c, q, limit), referenceMatch(pa, pb, c, q, true, limit))
            << "q=" << q << " c=" << c << " limit=" << limit;
      }
    }
  }
}

// The 4-bit codes of the duplicate search resolve the first levels, later
// blocks and the remaining levels each their own way; every limit from 0 past
// the largest a group of levels can reach, and every code length, must stop
// exactly where the plain walk stops.
TEST(MatchHashes, FourBitLevelsStopWhereThePlainWalkStopsForEveryLimit) {
  std::mt19937 random(4242);
  std::uniform_int_distribution<int> nibble(0, 15);
  std::uniform_int_distribution<int> coin(0, 1);
  // How code b differs from code a, level by level: anywhere, by at most
  // one, as far as possible, or only after some equal levels.
  enum class Difference { Random, Small, Extreme, LateStart };
  for (unsigned c = 8; c <= 256; ++c) {
    std::size_t const bytes = (c + 7) / 8;
    for (Difference difference :
         {Difference::Random, Difference::Small, Difference::Extreme, Difference::LateStart}) {
      std::size_t const equalLevels =
          std::uniform_int_distribution<std::size_t>(0, 2 * bytes)(random);
      std::vector<unsigned char> a(bytes + 3), b(bytes + 3);
      for (std::size_t level = 0; level < 2 * a.size(); ++level) {
        int const x = nibble(random);
        int y = x;
        switch (difference) {
          case Difference::Random:
            y = nibble(random);
            break;
          case Difference::Small:
            y = std::clamp(x + coin(random) - coin(random), 0, 15);
            break;
          case Difference::Extreme:
            y = x < 8 ? 15 : 0;
            break;
          case Difference::LateStart:
            y = level < equalLevels ? x : nibble(random);
            break;
        }
        a[level / 2] |= static_cast<unsigned char>(x << (4 * (level % 2)));
        b[level / 2] |= static_cast<unsigned char>(y << (4 * (level % 2)));
      }
      // Exact-size heap copies at an unaligned start.
      std::size_t const shift = c % 3;
      std::vector<char> const codeA(a.begin() + shift, a.begin() + shift + bytes);
      std::vector<char> const codeB(b.begin() + shift, b.begin() + shift + bytes);
      for (unsigned limit = 0; limit <= 300; ++limit) {
        ASSERT_EQ(matchHashes(codeA.data(), codeB.data(), c, 4, limit),
                  referenceMatch(codeA.data(), codeB.data(), c, 4, true, limit))
            << "c=" << c << " difference=" << static_cast<int>(difference) << " limit=" << limit;
      }
    }
  }
}

// One code against a row of codes must give, code by code and in the row's
// order, what the plain walk gives for each pair: the full distance and, for
// every limit, the partial sum at which the walk stops. The rows hold codes
// of every configured length and others, laid out with gaps between them,
// random or built to meet the limits' edges.
TEST(MatchHashesRow, AgreesWithThePlainWalkCodeByCode) {
  // How the row's codes relate to the first code.
  enum class Row { Random, Near, AllEqual, AllDifferent };
  struct Case {
    char const* name;
    unsigned c;
    unsigned q;
    Row row;
  };
  std::vector<Case> const cases = {
      {"4-bit 256 random", 256, 4, Row::Random},
      {"4-bit 256 near", 256, 4, Row::Near},
      {"4-bit 256 all equal", 256, 4, Row::AllEqual},
      {"4-bit 256 all different", 256, 4, Row::AllDifferent},
      {"4-bit 128 random", 128, 4, Row::Random},
      {"4-bit 128 near", 128, 4, Row::Near},
      {"4-bit 64 near", 64, 4, Row::Near},
      {"4-bit 60 near", 60, 4, Row::Near},
      {"4-bit 8", 8, 4, Row::Random},
      {"4-bit 512 near", 512, 4, Row::Near},
      {"4-bit 300 all different", 300, 4, Row::AllDifferent},
      {"1-bit 256 random", 256, 1, Row::Random},
      {"1-bit 256 near", 256, 1, Row::Near},
      {"1-bit 256 all equal", 256, 1, Row::AllEqual},
      {"1-bit 256 all different", 256, 1, Row::AllDifferent},
      {"1-bit 128 near", 128, 1, Row::Near},
      {"1-bit 100 near", 100, 1, Row::Near},
      {"1-bit 1", 1, 1, Row::Random},
      {"2-bit 256 near", 256, 2, Row::Near},
      {"8-bit 256 near", 256, 8, Row::Near},
      {"8-bit 64 all different", 64, 8, Row::AllDifferent},
      {"level width no code has", 64, 3, Row::Random},
  };
  std::mt19937 random(777);
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr std::size_t kCodes = 301;  // odd: rows that go two codes at a time end on one
  for (auto const& t : cases) {
    SCOPED_TRACE(t.name);
    std::size_t const bytes = std::max<std::size_t>(1, (t.c + 7) / 8);
    // A gap of 3 bytes after each code, so that the row's stride is not the
    // code length and no code starts aligned.
    std::size_t const stride = bytes + 3;
    std::vector<char> first(bytes);
    for (auto& x : first) x = static_cast<char>(t.row == Row::AllDifferent ? 0 : byte(random));
    std::vector<char> row(kCodes * stride + 1);
    char* codes = row.data() + 1;
    for (std::size_t j = 0; j < kCodes; ++j) {
      char* code = codes + j * stride;
      for (std::size_t k = 0; k < stride; ++k) code[k] = static_cast<char>(byte(random));
      switch (t.row) {
        case Row::Random:
          break;
        case Row::Near:
          // A few random bytes changed: distances around small limits.
          std::copy(first.begin(), first.end(), code);
          for (std::size_t f = 0; f < j % 5; ++f) {
            code[std::uniform_int_distribution<std::size_t>(0, bytes - 1)(random)] =
                static_cast<char>(byte(random));
          }
          break;
        case Row::AllEqual:
          std::copy(first.begin(), first.end(), code);
          break;
        case Row::AllDifferent:
          // Every level as far from the first code's (all 0) as its width
          // allows.
          std::fill(code, code + bytes, static_cast<char>(0xFF));
          break;
      }
    }
    std::vector<unsigned> full(kCodes);
    matchHashesRow(first.data(), codes, stride, kCodes, t.c, t.q, full.data());
    std::vector<unsigned> limits = {0, 1, 2, 25, 60, 239, 240, 1000};
    for (std::size_t j = 0; j < kCodes; ++j) {
      unsigned const expected =
          referenceMatch(first.data(), codes + j * stride, t.c, t.q, false, 0);
      ASSERT_EQ(full[j], t.q == 3 ? kLargestHashDistance : expected) << "code " << j;
      // The limit hit exactly, and one below it.
      if (j % 37 == 0 && expected > 0) {
        limits.push_back(expected);
        limits.push_back(expected - 1);
      }
    }
    for (unsigned const limit : limits) {
      std::vector<unsigned> limited(kCodes);
      matchHashesRow(first.data(), codes, stride, kCodes, t.c, t.q, limit, limited.data());
      for (std::size_t j = 0; j < kCodes; ++j) {
        char const* code = codes + j * stride;
        unsigned const expected = t.q == 3
                                      ? kLargestHashDistance
                                      : referenceMatch(first.data(), code, t.c, t.q, true, limit);
        ASSERT_EQ(limited[j], expected) << "code " << j << " limit " << limit;
        ASSERT_EQ(limited[j], matchHashes(first.data(), code, t.c, t.q, limit));
      }
    }
  }
  // An empty row writes nothing.
  unsigned untouched = 12345;
  matchHashesRow("ab", "cd", 2, 0, 16, 4, &untouched);
  matchHashesRow("ab", "cd", 2, 0, 16, 4, 3, &untouched);
  EXPECT_EQ(untouched, 12345u);
}

// A level width of 0 used to read as "identical" (0) here while the SQL
// function called it not comparable; widths that straddle bytes read bits of
// byte 0 only. No code has such levels: both forms give the largest distance.
TEST(MatchHashes, LevelWidthsNoCodeHasGiveTheLargestDistance) {
  char const a[4] = {1, 2, 3, 4};
  char const b[4] = {0, 0, 0, 0};
  for (unsigned q : {0u, 3u, 5u, 6u, 7u, 16u, 32u}) {
    SCOPED_TRACE(q);
    EXPECT_EQ(matchHashes(a, b, 32, q), kLargestHashDistance);
    EXPECT_EQ(matchHashes(a, a, 32, q), kLargestHashDistance);
    EXPECT_EQ(matchHashes(a, b, 32, q, 0), kLargestHashDistance);
    EXPECT_EQ(matchHashes(a, b, 4, q, 1000), kLargestHashDistance);
  }
}

TEST(ComputeDistance, SquaredDistanceWithEarlyStop) {
  float const kLargest = kLargestSqEuclideanDistance;
  float const kNaN = std::numeric_limits<float>::quiet_NaN();
  float const kInf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string name;
    std::vector<float> a, b;
    float limit;
    float expected;
  };
  std::vector<Case> const cases = {
      {"full distance within the limit", {1, 2, 3}, {0, 0, 0}, 100.0f, 14.0f},
      {"limit equal to the distance does not stop", {1, 2, 3}, {0, 0, 0}, 14.0f, 14.0f},
      {"stops after the first element above the limit", {1, 5, 9}, {0, 0, 0}, 0.0f, 1.0f},
      {"stops once the running sum passes", {1, 2, 3}, {0, 0, 0}, 4.0f, 5.0f},
      // Regression: vectors that cannot be compared were near: two empty
      // ones at 0, a shorter one over the common length only (once even
      // read past its end), a NaN ran through as a NaN sum that no limit
      // test rejects.
      {"empty vectors", {}, {}, 100.0f, kLargest},
      {"empty first vector", {}, {1, 2}, 100.0f, kLargest},
      {"empty second vector", {1, 2, 3}, {}, 100.0f, kLargest},
      {"shorter second vector", {1, 2, 3}, {1}, 100.0f, kLargest},
      {"longer second vector", {2}, {0, 100}, 10.0f, kLargest},
      {"NaN", {1, kNaN, 3}, {1, 2, 3}, 100.0f, kLargest},
      {"NaN after the limit is passed", {9, kNaN}, {0, 0}, 1.0f, 81.0f},
      {"infinity against itself", {kInf}, {kInf}, 100.0f, kLargest},
  };
  for (auto const& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_FLOAT_EQ(computeDistance(t.a, t.b, t.limit), t.expected);
  }
}

}  // namespace
