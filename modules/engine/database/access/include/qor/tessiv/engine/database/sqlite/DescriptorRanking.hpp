#pragma once
// The table-valued SQL function "rankedDescriptors", which every engine
// connection registers:
//
//   rankedDescriptors(example, 'table', regionId, 'measure', limit, distanceLimit)
//     -> (image_id, region_id, distance), nearest first
//
// ranks the rows of a descriptor table on one region exactly as
//
//   SELECT image_id, region_id, measure(example, feature_data) AS distance
//   FROM table WHERE region_id = regionId [AND distance <= distanceLimit]
//   ORDER BY distance LIMIT limit
//
// would (the same distances, equal ones in the table's order; a negative
// limit or distance limit means none, a negative regionId every region, as
// for the faces of a photo), but from the table's descriptors held
// in memory. Reading 100,000 descriptors of 3 KB through SQL copies every
// blob out of its page and dominates the search; the in-memory rows are read
// in place. A statement that orders the rows by distance reads them nearest
// first; without a limit, a statement that does not order them by distance
// (a count) gets them in the table's order.
//
// A held matrix answers only the connection that read it, and only while
// that connection's data version (SQLITE_FCNTL_DATA_VERSION, which moves on
// every commit to the file, this connection's or another one's, in any
// process) is the one it was read at; otherwise the function reads the table
// again inside the statement's own transaction. A statement inside a
// transaction that has written reads the table without holding it. At most
// kHeldMatrixBudget bytes are held, those used longest ago let go first
// (connections searching at the same time each hold their own); a larger
// table is ranked while it is read.

#include <cstddef>

struct sqlite3;

namespace qor::tessiv::engine::database::sqlite {

inline constexpr std::size_t kHeldMatrixBudget = std::size_t{1} << 30;

// Registers "rankedDescriptors" on `db`; an SQLite result code.
int registerDescriptorRanking(sqlite3* db);

// Drops every held matrix (a search running now keeps its own until it ends).
void releaseDescriptorMatrices();

// The bytes of descriptors held now.
std::size_t heldDescriptorMatrixBytes();

}  // namespace qor::tessiv::engine::database::sqlite
