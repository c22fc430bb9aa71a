/*
 * Implements SQLite user functions over blobs: distances between float vectors, a hash match
 * count, and a bit truncation of code blobs. Each vector function reads its two blob arguments
 * through _readDescriptors, which sizes the pair by the first blob. It then either settles empty
 * or short input itself or passes the raw pointers to one of the ...Of measures, which read floats
 * by memcpy. matchHashes checks level width and blob lengths before handing off to
 * qor::algorithms::misc::matchHashes, and truncateBitcode returns a new SQLite-allocated blob cut
 * to a number of bits.
 */
#include "qor/tessiv/engine/database/sqlite/SqlFunctions.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "qor/algorithms/misc/HashMatching.hpp"

namespace qor::tessiv::engine::database::sqlite {

namespace {

// Blob memory from SQLite carries no alignment promise.
inline float _floatAt(unsigned char const* bytes, std::size_t index) {
  float value;
  std::memcpy(&value, bytes + index * sizeof(float), sizeof(float));
  return value;
}

// Two descriptor blobs sized by the first: count is how many whole floats a holds, and bShort
// marks that b cannot supply that many, so callers never read past the end of b.
struct _BlobPair {
  unsigned char const* a = nullptr;
  unsigned char const* b = nullptr;
  std::size_t count = 0;  // floats of a
  bool bShort = false;    // b holds fewer than count floats
};

// Example: an a of 12 bytes gives count 3, and a b of 10 bytes holds only 2 whole floats, so
// bShort is set. Trailing bytes short of a whole float are ignored, and floats of b beyond count
// are never read.
_BlobPair _readDescriptors(sqlite3_value** arguments) {
  _BlobPair pair;
  pair.a = static_cast<unsigned char const*>(sqlite3_value_blob(arguments[0]));
  auto const aBytes = static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]));
  pair.b = static_cast<unsigned char const*>(sqlite3_value_blob(arguments[1]));
  auto const bBytes = static_cast<std::size_t>(sqlite3_value_bytes(arguments[1]));
  pair.count = pair.a == nullptr ? 0 : aBytes / sizeof(float);
  // A null b counts as short only when a has floats to compare against.
  pair.bShort = pair.b == nullptr ? pair.count > 0 : bBytes / sizeof(float) < pair.count;
  return pair;
}

using _Measure = float (*)(void const*, void const*, std::size_t);

// Runs a summed measure. An empty first vector yields 0, and a second vector too short to pair
// with it yields infinity, which sorts after every real distance. Otherwise the result is the
// measure over count floats.
void _sumMeasure(sqlite3_context* context, sqlite3_value** arguments, _Measure measure) {
  _BlobPair const pair = _readDescriptors(arguments);
  if (pair.count == 0) {
    sqlite3_result_double(context, 0.0);
  } else if (pair.bShort) {
    sqlite3_result_double(context, std::numeric_limits<double>::infinity());
  } else {
    sqlite3_result_double(context, static_cast<double>(measure(pair.a, pair.b, pair.count)));
  }
}

// Levels of q bits packed from the least significant bit of each byte.
bool _validLevelWidth(unsigned q) { return q == 1 || q == 2 || q == 4 || q == 8; }

// Indexed by bits % 8 to mask the last kept byte in truncateBitcode; index 0 is used when bits
// ends on a byte boundary.
constexpr unsigned char kLastByteMask[8] = {0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

}  // namespace

// Sum of squared differences with no square root, so it orders pairs the same way Euclidean
// distance does.
float sqEuclideanDistanceOf(void const* a, void const* b, std::size_t n) {
  auto const* x = static_cast<unsigned char const*>(a);
  auto const* y = static_cast<unsigned char const*>(b);
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float const d = _floatAt(x, i) - _floatAt(y, i);
    sum += d * d;
  }
  return sum;
}

float cosineDistanceOf(void const* a, void const* b, std::size_t n) {
  auto const* x = static_cast<unsigned char const*>(a);
  auto const* y = static_cast<unsigned char const*>(b);
  float dot = 0.0f;
  float normA = 0.0f;
  float normB = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float const u = _floatAt(x, i);
    float const v = _floatAt(y, i);
    dot += u * v;
    normA += u * u;
    normB += v * v;
  }
  // Maps cosine similarity from [-1, 1] to a distance in [0, 1]: same direction gives 0,
  // orthogonal 0.5, opposite 1. For example, (1, 0) against (0, 1) has dot 0 and gives 0.5.
  float const distance = 0.5f - (0.5f * dot) / (std::sqrt(normB) * std::sqrt(normA));
  // 0/0 for a zero vector, NaN or infinity for non-finite input: no direction,
  // so no similarity.
  return std::isfinite(distance) ? distance : 1.0f;
}

// Only components where both values are non-negative count; e.g. a = (1, -1), b = (3, 5) adds only
// (1 - 3)^2 = 4.
float sqEuclideanIgnoreNegativesDistanceOf(void const* a, void const* b, std::size_t n) {
  auto const* x = static_cast<unsigned char const*>(a);
  auto const* y = static_cast<unsigned char const*>(b);
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float const u = _floatAt(x, i);
    float const v = _floatAt(y, i);
    if (v >= 0.0f && u >= 0.0f) {
      float const d = u - v;
      sum += d * d;
    }
  }
  return sum;
}

float manhattanDistanceOf(void const* a, void const* b, std::size_t n) {
  auto const* x = static_cast<unsigned char const*>(a);
  auto const* y = static_cast<unsigned char const*>(b);
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    sum += std::fabs(_floatAt(x, i) - _floatAt(y, i));
  }
  return sum;
}

void sqEuclideanDistance(sqlite3_context* context, int, sqlite3_value** arguments) {
  _sumMeasure(context, arguments, &sqEuclideanDistanceOf);
}

void sqEuclideanIgnoreNegativesDistance(sqlite3_context* context, int, sqlite3_value** arguments) {
  _sumMeasure(context, arguments, &sqEuclideanIgnoreNegativesDistanceOf);
}

void manhattanDistance(sqlite3_context* context, int, sqlite3_value** arguments) {
  _sumMeasure(context, arguments, &manhattanDistanceOf);
}

// Unlike the summed measures, empty or short input gives 1.0, the same value cosineDistanceOf
// returns for a vector with no direction.
void cosineDistance(sqlite3_context* context, int, sqlite3_value** arguments) {
  _BlobPair const pair = _readDescriptors(arguments);
  if (pair.count == 0 || pair.bShort) {
    sqlite3_result_double(context, 1.0);
    return;
  }
  sqlite3_result_double(context, static_cast<double>(cosineDistanceOf(pair.a, pair.b, pair.count)));
}

void matchHashes(sqlite3_context* context, int, sqlite3_value** arguments) {
  auto const c = static_cast<unsigned>(sqlite3_value_int(arguments[2]));
  auto const q = static_cast<unsigned>(sqlite3_value_int(arguments[3]));
  auto const* a = static_cast<char const*>(sqlite3_value_blob(arguments[0]));
  auto const aBytes = static_cast<std::uint64_t>(sqlite3_value_bytes(arguments[0]));
  auto const* b = static_cast<char const*>(sqlite3_value_blob(arguments[1]));
  auto const bBytes = static_cast<std::uint64_t>(sqlite3_value_bytes(arguments[1]));
  // An unsupported level width or a missing blob yields INT_MAX, the largest value this function
  // can return.
  if (!_validLevelWidth(q) || a == nullptr || b == nullptr) {
    sqlite3_result_int(context, INT_MAX);
    return;
  }
  // The walk reads the first level always, then c / q levels in all.
  std::uint64_t const levels = std::max<std::uint64_t>(c / q, 1);
  // Bytes the walk touches, rounded up. For example, c = 24, q = 4 gives 6 levels and 3 bytes, and
  // c = 0, q = 8 still needs 1 byte for the first level.
  std::uint64_t const needed = (levels * q + 7) / 8;
  if (aBytes < needed || bBytes < needed) {
    sqlite3_result_int(context, INT_MAX);
    return;
  }
  // The unsigned result is capped at INT_MAX because sqlite3_result_int takes an int.
  unsigned const distance = qor::algorithms::misc::matchHashes(a, b, c, q);
  sqlite3_result_int(
      context, distance > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(distance));
}

// Keeps the first `bits` bits of a code blob. NULL stays NULL, and non-positive bits or an empty
// blob give an empty blob.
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
  // For example, bits = 12 needs 2 bytes: the first is copied whole and the second is masked with
  // kLastByteMask[4].
  auto const wanted = (static_cast<std::uint32_t>(bits) + 7u) / 8u;
  if (static_cast<std::uint32_t>(codeBytes) < wanted) {
    // A blob no longer than the wanted bytes is returned whole; SQLITE_TRANSIENT makes SQLite copy
    // it before the argument goes away.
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
  // SQLite takes ownership of buffer and releases it with sqlite3_free.
  sqlite3_result_blob(context, buffer, static_cast<int>(wanted), sqlite3_free);
}

}  // namespace qor::tessiv::engine::database::sqlite
