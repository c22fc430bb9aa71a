#pragma once

// The scalar SQL functions every engine connection registers, and the
// descriptor distances behind them.
//
// A descriptor blob is a run of 32-bit floats in machine byte order; a call
// compares as many floats as the FIRST argument holds (its byte length / 4,
// trailing bytes ignored). A code blob is a packed level code of a hash
// mapper. Blobs are read in place, never copied; every function checks the
// lengths it reads, never raises an SQL error and never throws.

#include <cstddef>

struct sqlite3_context;
struct sqlite3_value;

namespace qor::tessiv::engine::database::sqlite {

// Distances of two descriptors of n floats each, read from possibly unaligned
// memory. Single-precision sums in index order.
float sqEuclideanDistanceOf(void const* a, void const* b, std::size_t n);
// (1 - cosine similarity) / 2 in [0, 1]. A zero vector (or an empty or
// non-finite one) has no direction and gets the largest distance, 1.
float cosineDistanceOf(void const* a, void const* b, std::size_t n);
// Squared Euclidean distance over the positions where neither value is
// negative (or NaN).
float sqEuclideanIgnoreNegativesDistanceOf(void const* a, void const* b, std::size_t n);
float manhattanDistanceOf(void const* a, void const* b, std::size_t n);

// SQL "sqEuclideanDistance"(a, b) -> REAL.
// "sqEuclideanIgnoreNegativesDistance"(a, b) and "manhattanDistance"(a, b)
// likewise. A first argument of fewer than 4 bytes (or NULL) gives 0.0; a
// second argument shorter than the first (or NULL) gives +infinity, so a
// mismatched row sorts last instead of reading past its blob.
void sqEuclideanDistance(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);
void sqEuclideanIgnoreNegativesDistance(sqlite3_context* context, int argumentCount,
                                        sqlite3_value** arguments);
void manhattanDistance(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);

// SQL "cosineDistance"(a, b) -> REAL in [0, 1]. A zero or empty vector, a
// second argument shorter than the first, or a non-finite result gives 1.0
// (never NULL, which would sort as the best match).
void cosineDistance(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);

// SQL "matchHashes"(a, b, C, Q) -> INTEGER: the sum of the absolute
// differences of the C / Q levels of Q bits of two codes (the first level is
// always compared). When Q is not 1, 2, 4 or 8, or either code holds fewer
// bytes than the levels need (NULL included), the answer is the largest
// INTEGER 2147483647, so such a row never counts as a match.
void matchHashes(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);

// SQL "truncateBitcode"(code, bits) -> BLOB: the first ceil(bits / 8) bytes of
// the code with only the (bits mod 8) most significant bits of the last byte
// kept (all of it when bits is a multiple of 8). bits of 0 or less gives an
// empty blob; a NULL code gives NULL; a code shorter than ceil(bits / 8) bytes
// is returned whole, unmasked.
void truncateBitcode(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);

}  // namespace qor::tessiv::engine::database::sqlite
