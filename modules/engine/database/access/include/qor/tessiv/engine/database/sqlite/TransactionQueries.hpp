#pragma once

// The statements of one database operation and what running them returns.
// The SQL composer fills a TransactionQueries, the connection runs all of its
// statements as one transaction and hands back one RawQueryResult, which the
// result parser reads.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qor::tessiv::engine::database::sqlite {

// How the bytes of a bound parameter reach SQLite.
enum QueryParameterDataType : std::uint32_t {
  blob = 1,  // a BLOB of exactly the given bytes
  text = 2,  // a TEXT of exactly the given bytes (UTF-8, no terminating NUL)
  real = 3,  // a REAL: the 8 bytes of a double as they lie in memory
};

// (value bytes, kind).
using QueryParameter = std::tuple<std::vector<char>, QueryParameterDataType>;

// Parameter number N of the placeholder ?N (from 1) -> value. Bound in
// ascending order of N; a placeholder without an entry stays NULL.
using QueryParameters = std::map<std::int32_t, QueryParameter>;

// (SQL text holding exactly one statement, its parameters). Only the first
// statement of the text is run.
using SubQuery = std::tuple<std::string, QueryParameters>;

// A plain value: the statements of one transaction in execution order, and
// whether foreign-key enforcement is switched off while they run (only the
// schema steps that rebuild a referenced table ask for that).
// The connection binds parameter bytes without copying them, so the object
// must stay alive and unchanged until executeQuery has returned.
class TransactionQueries {
 public:
  TransactionQueries() = default;
  TransactionQueries(std::vector<SubQuery> const& subQueries) : queries(subQueries) {}
  TransactionQueries(std::vector<SubQuery>&& subQueries) : queries(std::move(subQueries)) {}
  TransactionQueries(std::initializer_list<SubQuery> subQueries) : queries(subQueries) {}

  void setDisableForeignKeys(bool disable) { disableForeignKeys_ = disable; }
  bool getDisableForeignKeys() const { return disableForeignKeys_; }

  // Whether the blob cells come back in RawQueryResult::blobBytes instead of
  // strings of their own: for reads of many codes or descriptors, which then
  // allocate nothing per blob.
  void setBlobsApart(bool apart) { blobsApart_ = apart; }
  bool getBlobsApart() const { return blobsApart_; }

  std::vector<SubQuery> queries;

 private:
  bool disableForeignKeys_ = false;
  bool blobsApart_ = false;
};

// What executeQuery returns. Only the last statement's rows are kept.
// cells holds row after row, columns left to right: cell (r, c) is
// cells[r * columnCount + c]. Numbers come as SQLite's text form, texts up to
// their first NUL, blobs byte for byte, NULL as the empty string.
// An empty errorDescription means success.
//
// With blobsApart (the queries asked for it) every blob's bytes lie in
// blobBytes instead, back to back in cell order, and its cell string is
// empty: cell i spans blobBytes from blobEnds[i - 1] (0 for the first cell)
// to blobEnds[i], and a cell that holds no blob spans nothing.
struct RawQueryResult {
  std::string errorDescription;
  std::vector<std::string> cells;
  std::vector<std::string> columnNames;
  std::uint32_t rowCount = 0;
  std::uint32_t columnCount = 0;
  bool blobsApart = false;
  std::vector<char> blobBytes;
  std::vector<std::size_t> blobEnds;  // one per cell
};

}  // namespace qor::tessiv::engine::database::sqlite
