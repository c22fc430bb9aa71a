#pragma once

// The scalar SQL functions every engine connection registers, and the
// descriptor distances behind them.
//
// A descriptor blob is a run of 32-bit floats in machine byte order (1 to 3
// trailing bytes are ignored); a code blob is a packed level code of a hash
// mapper. Blobs are read in place, never copied; every function checks the
// lengths it reads, never raises an SQL error and never throws.
//
// Two inputs a measure cannot compare (a NULL or empty blob, float counts or
// code lengths that differ, a NaN in a descriptor, a level width other than
// 1, 2, 4 or 8) get the largest value of that measure, defined once for the
// C++ and the SQL side in qor/algorithms/misc/LargestDistances.hpp: such a row
// sorts after every real match and passes no distance limit. Never NULL, which
// ORDER BY would put first.

#include <cstddef>
#include <span>
#include <string_view>

#include "qor/tessiv/engine/database/sqlite/DescriptorDistances.hpp"

struct sqlite3_context;
struct sqlite3_value;

namespace qor::tessiv::engine::database::sqlite {

// One descriptor measure as the SQL function of its name computes it: the
// distance, and the value of two descriptors it cannot compare.
struct DescriptorMeasure {
  char const* name;
  DescriptorDistance distance;
  float largest;
};

// The descriptor measures, each the SQL function of its name:
// "sqEuclideanDistance"(a, b) -> REAL, and likewise "cosineDistance",
// "sqEuclideanIgnoreNegativesDistance" and "manhattanDistance": the function
// of DescriptorDistances.hpp over the floats of a, when b holds as many.
std::span<DescriptorMeasure const> descriptorMeasures();

// The measure of the SQL function `name`; nullptr for any other name.
DescriptorMeasure const* descriptorMeasureNamed(std::string_view name);

// The SQL function of a descriptor measure, registered with the measure's
// entry of descriptorMeasures() as its user data.
void descriptorMeasure(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);

// The float count two descriptor blobs share, or 0 when a measure cannot
// compare them: a NULL or empty blob, or counts that differ.
std::size_t comparableFloatCount(void const* a, std::size_t aBytes, void const* b,
                                 std::size_t bBytes);

// SQL "matchHashes"(a, b, C, Q) -> INTEGER: qor::algorithms::misc::matchHashes
// of two codes of equal length, the sum of the absolute differences of their
// C / Q levels of Q bits (the first level is always compared). Codes of
// different lengths, or shorter than the levels need (NULL included), and a Q
// other than 1, 2, 4 or 8 give the largest distance 2147483647.
void matchHashes(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);

// SQL "truncateBitcode"(code, bits) -> BLOB: the first ceil(bits / 8) bytes of
// the code with only the (bits mod 8) most significant bits of the last byte
// kept (all of it when bits is a multiple of 8). bits of 0 or less gives an
// empty blob; a NULL code gives NULL; a code shorter than ceil(bits / 8) bytes
// is returned whole, unmasked.
void truncateBitcode(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);

// SQL "canonicalFileUri"(uri) -> TEXT: qor::independent::canonicalFileUri of
// the text, the one spelling file URIs are stored and compared under; NULL
// gives NULL. Lets a statement find the rows stored under another spelling
// and the rows they would clash with without reading every URI out.
void canonicalFileUri(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);

}  // namespace qor::tessiv::engine::database::sqlite
