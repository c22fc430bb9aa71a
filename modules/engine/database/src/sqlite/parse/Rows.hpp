#pragma once

// The row machinery of the query result parser: conversions of the raw text
// cells into typed values, and the loop over the rows of a raw result that
// every list rule shares.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"
#include "qor/tessiv/engine/database/sqlite/ParserTexts.hpp"
#include "qor/tessiv/engine/database/sqlite/TransactionQueries.hpp"

namespace qor::tessiv::engine::database::sqlite::parse {

// The cells of one row, read by position. Each conversion names its kind:
//   text      the cell as it is;
//   integer   strtoull, base 10 ("-1" gives 2^64 - 1, an empty cell 0); callers
//             keep the low 32 bits where the member is 32 bits wide;
//   bounded   the same, but a value above 4294967295 (so any negative text)
//             throws std::out_of_range "strtou";
//   small     std::stoi, which throws for an empty or non-numeric cell;
//   real      as strtof reads it in the "C" locale, whatever the process
//             locale says (SQLite writes a '.' before the decimals); an
//             empty cell gives 0;
//   bytes     the cell's bytes (a blob's also when the raw result holds the
//             blobs apart; `text` of such a blob cell is empty);
//   floats    the bytes as consecutive little-endian 32-bit floats, trailing
//             bytes ignored;
//   names     the cell split at every ';' (a ';' at the very end adds nothing,
//             an empty cell gives no name);
//   nonEmpty  whether the cell is not the empty text (NULL reads as empty).
class Row {
 public:
  // The row whose first cell is cell `first` of `raw`.
  Row(RawQueryResult const& raw, std::size_t first) : raw_(&raw), first_(first) {
    cells_ = raw.cells.data() + first;
  }

  std::string const& text(std::size_t p) const { return cells_[p]; }
  unsigned long long integer(std::size_t p) const;
  unsigned long long bounded(std::size_t p) const;
  int small(std::size_t p) const;
  float real(std::size_t p) const;
  std::vector<char> bytes(std::size_t p) const;
  std::vector<unsigned char> unsignedBytes(std::size_t p) const;
  std::vector<float> floats(std::size_t p) const;
  std::vector<std::string> names(std::size_t p) const;
  bool nonEmpty(std::size_t p) const { return !cellBytes(p).empty(); }

 private:
  // The cell's bytes, wherever the raw result keeps them.
  std::string_view cellBytes(std::size_t p) const;

  RawQueryResult const* raw_;
  std::size_t first_;
  std::string const* cells_;
};

bool endsWith(std::string_view name, std::string_view suffix);

// Steps shared by every rule: status true exactly when the raw result carries
// no error text, that text as description. Returns the status; on false the
// rule stops and touches nothing else.
bool takeStatus(operations::DatabaseOperationResult& result, RawQueryResult const& raw);

// Marks the result as unreadable: status false with the given description.
void refuse(operations::DatabaseOperationResult& result, std::string const& description);

// The rows of a raw result as a rule reads them: `stride` cells from one row
// to the next (kByColumns: the raw result's column count), `width` positions
// read in each row, and at most `maxRows` rows.
inline constexpr std::size_t kByColumns = 0;

struct Shape {
  std::size_t stride;
  std::size_t width;
  std::size_t maxRows = SIZE_MAX;
};

// The number of rows to read: rowCount taken as a signed 32-bit number, so
// only 1 and more count.
inline std::size_t rowsToRead(RawQueryResult const& raw) {
  auto const rows = static_cast<std::int32_t>(raw.rowCount);
  return rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

// Calls read(Row) for every row, in order. When the cells cannot hold `width`
// positions of every row, refuses the result (kTooFewCells) and reads nothing.
// When a conversion throws, refuses the result with kUnreadableCell and the
// exception's text and lets the exception pass on; rows read before stay.
template <class Read>
void forEachRow(operations::DatabaseOperationResult& result, RawQueryResult const& raw, Shape shape,
                Read&& read) {
  std::size_t const rows = std::min(rowsToRead(raw), shape.maxRows);
  if (rows == 0) return;
  std::size_t const stride = shape.stride == kByColumns ? raw.columnCount : shape.stride;
  if (stride < shape.width || raw.cells.size() < (rows - 1) * stride + shape.width) {
    refuse(result, std::string(texts::kTooFewCells));
    return;
  }
  try {
    for (std::size_t r = 0; r < rows; ++r) read(Row(raw, r * stride));
  } catch (std::exception const& e) {
    refuse(result, std::string(texts::kUnreadableCell) + e.what());
    throw;
  }
}

}  // namespace qor::tessiv::engine::database::sqlite::parse
