/*
 * Implements the scalar SQL functions that the engine registers on its SQLite connections:
 * descriptor distance measures chosen by name from a fixed table, hash matching, bit-code
 * truncation and file-URI canonicalisation. Each function reads its arguments from sqlite3_value
 * pointers and answers with a single sqlite3_result call. Blobs that cannot be compared get the
 * measure's or the matcher's largest distance rather than an SQL error. The measure table is
 * exposed so a connection can register one SQL function per entry and pass that entry as the
 * function's user data.
 */
#include "qor/tessiv/engine/database/sqlite/SqlFunctions.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/algorithms/misc/LargestDistances.hpp"
#include "qor/independent/FileUri.hpp"
#include "qor/tessiv/engine/database/sqlite/DescriptorDistances.hpp"

namespace qor::tessiv::engine::database::sqlite {

using qor::algorithms::misc::kLargestCosineDistance;
using qor::algorithms::misc::kLargestHashDistance;
using qor::algorithms::misc::kLargestManhattanDistance;
using qor::algorithms::misc::kLargestSqEuclideanDistance;
using qor::algorithms::misc::kLargestSqEuclideanIgnoreNegativesDistance;

namespace {

// Each entry pairs the SQL name with its distance routine and the value returned when two blobs
// cannot be compared; SQLite is handed the addresses of these entries as user data, so the array
// must outlive every connection.
constexpr DescriptorMeasure kDescriptorMeasures[] = {
    {"sqEuclideanDistance", &sqEuclideanDistanceOf, kLargestSqEuclideanDistance},
    {"cosineDistance", &cosineDistanceOf, kLargestCosineDistance},
    {"sqEuclideanIgnoreNegativesDistance", &sqEuclideanIgnoreNegativesDistanceOf,
     kLargestSqEuclideanIgnoreNegativesDistance},
    {"manhattanDistance", &manhattanDistanceOf, kLargestManhattanDistance},
};

// Indexed by the bit count modulo 8 to mask the final byte kept by truncateBitcode; index 0 serves
// counts that fill whole bytes.
constexpr unsigned char kLastByteMask[8] = {0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

}  // namespace

std::size_t comparableFloatCount(void const* a, std::size_t aBytes, void const* b,
                                 std::size_t bBytes) {
  // Blobs are read as 4-byte floats: both must hold the same number of whole floats, and trailing
  // bytes are ignored, so 10 and 8 bytes give 2. A null blob, or sizes with different float
  // counts, gives 0, meaning not comparable.
  if (a == nullptr || b == nullptr || aBytes / 4 != bBytes / 4) return 0;
  return aBytes / 4;
}

std::span<DescriptorMeasure const> descriptorMeasures() { return kDescriptorMeasures; }

// Linear search by exact, case-sensitive name; nullptr when no measure matches.
DescriptorMeasure const* descriptorMeasureNamed(std::string_view name) {
  for (DescriptorMeasure const& measure : kDescriptorMeasures) {
    if (name == measure.name) return &measure;
  }
  return nullptr;
}

void descriptorMeasure(sqlite3_context* context, int, sqlite3_value** arguments) {
  // The user data is the table entry passed at registration; the two arguments are the blobs to
  // compare.
  auto const& measure = *static_cast<DescriptorMeasure const*>(sqlite3_user_data(context));
  auto const* a = sqlite3_value_blob(arguments[0]);
  auto const* b = sqlite3_value_blob(arguments[1]);
  std::size_t const count =
      comparableFloatCount(a, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0])), b,
                           static_cast<std::size_t>(sqlite3_value_bytes(arguments[1])));
  // Zero comparable floats yields the measure's largest distance instead of calling the routine.
  float const distance = count != 0 ? measure.distance(a, b, count) : measure.largest;
  sqlite3_result_double(context, static_cast<double>(distance));
}

void matchHashes(sqlite3_context* context, int, sqlite3_value** arguments) {
  // The third and fourth arguments are c and q as unsigned; a negative SQL integer wraps to a
  // large value.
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
    // Example: c = 64, q = 16 gives 4 levels and needs (64 + 7) / 8 = 8 bytes; c below q still
    // counts one level, and shorter codes get the largest distance.
    std::uint64_t const levels = std::max<std::uint64_t>(c / q, 1);
    if (aBytes < (levels * q + 7) / 8) {
      sqlite3_result_int(context, largest);
      return;
    }
  }
  unsigned const distance = qor::algorithms::misc::matchHashes(a, b, c, q);
  // The matcher's answer is capped, so the SQL result never exceeds the hash distance ceiling.
  sqlite3_result_int(context, static_cast<int>(std::min(distance, kLargestHashDistance)));
}

void truncateBitcode(sqlite3_context* context, int, sqlite3_value** arguments) {
  // NULL in stays NULL out; a non-positive bit count or an empty code gives an empty blob, not
  // NULL.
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
  // Bytes needed for the bit count, rounded up: 12 bits need 2 bytes. A code shorter than that is
  // returned whole, as a copy.
  auto const wanted = (static_cast<std::uint32_t>(bits) + 7u) / 8u;
  if (static_cast<std::uint32_t>(codeBytes) < wanted) {
    sqlite3_result_blob(context, code, codeBytes, SQLITE_TRANSIENT);
    return;
  }
  // On allocation failure SQLite is told it ran out of memory; otherwise the buffer passes to
  // SQLite, which frees it with sqlite3_free.
  auto* buffer = static_cast<unsigned char*>(sqlite3_malloc(static_cast<int>(wanted)));
  if (buffer == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  // Bytes before the last are copied unchanged; only the last goes through the mask.
  std::memcpy(buffer, code, wanted - 1);
  buffer[wanted - 1] = code[wanted - 1] & kLastByteMask[static_cast<std::uint32_t>(bits) % 8u];
  sqlite3_result_blob(context, buffer, static_cast<int>(wanted), sqlite3_free);
}

void canonicalFileUri(sqlite3_context* context, int, sqlite3_value** arguments) {
  if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  auto const* text = reinterpret_cast<char const*>(sqlite3_value_text(arguments[0]));
  // A null pointer for a value already known not to be NULL is treated as out of memory.
  if (text == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  try {
    // The length comes from sqlite3_value_bytes, so embedded NUL bytes stay part of the text.
    std::string const canonical = independent::canonicalFileUri(
        std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
    // SQLITE_TRANSIENT makes SQLite copy the text before the local string is destroyed.
    sqlite3_result_text(context, canonical.data(), static_cast<int>(canonical.size()),
                        SQLITE_TRANSIENT);
  } catch (std::bad_alloc const&) {
    sqlite3_result_error_nomem(context);
  }
}

}  // namespace qor::tessiv::engine::database::sqlite
