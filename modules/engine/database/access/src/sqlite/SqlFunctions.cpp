#include "qor/tessiv/engine/database/sqlite/SqlFunctions.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/algorithms/misc/LargestDistances.hpp"
#include "qor/tessiv/engine/database/sqlite/DescriptorDistances.hpp"

namespace qor::tessiv::engine::database::sqlite {

using qor::algorithms::misc::kLargestCosineDistance;
using qor::algorithms::misc::kLargestHashDistance;
using qor::algorithms::misc::kLargestManhattanDistance;
using qor::algorithms::misc::kLargestSqEuclideanDistance;
using qor::algorithms::misc::kLargestSqEuclideanIgnoreNegativesDistance;

namespace {

// Two descriptor arguments as n floats each, or not comparable: a NULL or
// empty blob, or float counts that differ (1 to 3 trailing bytes are
// ignored).
struct Descriptors {
  unsigned char const* a = nullptr;
  unsigned char const* b = nullptr;
  std::size_t count = 0;
  bool comparable = false;
};

Descriptors _readDescriptors(sqlite3_value** arguments) {
  Descriptors pair;
  pair.a = static_cast<unsigned char const*>(sqlite3_value_blob(arguments[0]));
  pair.b = static_cast<unsigned char const*>(sqlite3_value_blob(arguments[1]));
  if (pair.a == nullptr || pair.b == nullptr) return pair;
  std::size_t const aCount = static_cast<std::size_t>(sqlite3_value_bytes(arguments[0])) / 4;
  std::size_t const bCount = static_cast<std::size_t>(sqlite3_value_bytes(arguments[1])) / 4;
  pair.count = aCount;
  pair.comparable = aCount != 0 && aCount == bCount;
  return pair;
}

using Measure = float (*)(void const*, void const*, std::size_t);

void _descriptorMeasure(sqlite3_context* context, sqlite3_value** arguments, Measure measure,
                        float largest) {
  Descriptors const pair = _readDescriptors(arguments);
  float const distance = pair.comparable ? measure(pair.a, pair.b, pair.count) : largest;
  sqlite3_result_double(context, static_cast<double>(distance));
}

constexpr unsigned char kLastByteMask[8] = {0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

}  // namespace

void sqEuclideanDistance(sqlite3_context* context, int, sqlite3_value** arguments) {
  _descriptorMeasure(context, arguments, &sqEuclideanDistanceOf, kLargestSqEuclideanDistance);
}

void sqEuclideanIgnoreNegativesDistance(sqlite3_context* context, int, sqlite3_value** arguments) {
  _descriptorMeasure(context, arguments, &sqEuclideanIgnoreNegativesDistanceOf,
                     kLargestSqEuclideanIgnoreNegativesDistance);
}

void manhattanDistance(sqlite3_context* context, int, sqlite3_value** arguments) {
  _descriptorMeasure(context, arguments, &manhattanDistanceOf, kLargestManhattanDistance);
}

void cosineDistance(sqlite3_context* context, int, sqlite3_value** arguments) {
  _descriptorMeasure(context, arguments, &cosineDistanceOf, kLargestCosineDistance);
}

void matchHashes(sqlite3_context* context, int, sqlite3_value** arguments) {
  auto const c = static_cast<unsigned>(sqlite3_value_int(arguments[2]));
  auto const q = static_cast<unsigned>(sqlite3_value_int(arguments[3]));
  auto const* a = static_cast<char const*>(sqlite3_value_blob(arguments[0]));
  auto const aBytes = static_cast<std::uint64_t>(sqlite3_value_bytes(arguments[0]));
  auto const* b = static_cast<char const*>(sqlite3_value_blob(arguments[1]));
  auto const bBytes = static_cast<std::uint64_t>(sqlite3_value_bytes(arguments[1]));
  auto const largest = static_cast<int>(kLargestHashDistance);
  if (a == nullptr || b == nullptr || aBytes != bBytes) {
    sqlite3_result_int(context, largest);
    return;
  }
  // The walk reads the first level always, then c / q levels in all. A width
  // the code format cannot hold is answered without reading.
  if (q != 0) {
    std::uint64_t const levels = std::max<std::uint64_t>(c / q, 1);
    if (aBytes < (levels * q + 7) / 8) {
      sqlite3_result_int(context, largest);
      return;
    }
  }
  unsigned const distance = qor::algorithms::misc::matchHashes(a, b, c, q);
  sqlite3_result_int(context, static_cast<int>(std::min(distance, kLargestHashDistance)));
}

void truncateBitcode(sqlite3_context* context, int, sqlite3_value** arguments) {
  if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  auto const* code = static_cast<unsigned char const*>(sqlite3_value_blob(arguments[0]));
  int const codeBytes = sqlite3_value_bytes(arguments[0]);
  int const bits = sqlite3_value_int(arguments[1]);
  if (bits <= 0 || code == nullptr || codeBytes == 0) {
    sqlite3_result_zeroblob(context, 0);
    return;
  }
  auto const wanted = (static_cast<std::uint32_t>(bits) + 7u) / 8u;
  if (static_cast<std::uint32_t>(codeBytes) < wanted) {
    sqlite3_result_blob(context, code, codeBytes, SQLITE_TRANSIENT);
    return;
  }
  auto* buffer = static_cast<unsigned char*>(sqlite3_malloc(static_cast<int>(wanted)));
  if (buffer == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  std::memcpy(buffer, code, wanted - 1);
  buffer[wanted - 1] = code[wanted - 1] & kLastByteMask[static_cast<std::uint32_t>(bits) % 8u];
  sqlite3_result_blob(context, buffer, static_cast<int>(wanted), sqlite3_free);
}

}  // namespace qor::tessiv::engine::database::sqlite
