#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::lrplugin::database {

// One SQL statement and its parameters: the N of "?N" mapped to the text
// bound there. Values always travel as bound text; the only values written
// into SQL texts are numbers. A plain value.
class DatabaseQuery {
 public:
  using Parameters = std::map<int, std::string>;

  explicit DatabaseQuery(std::string_view sql) : sql_(sql) {}
  DatabaseQuery(std::string_view sql, Parameters parameters)
      : sql_(sql), parameters_(std::move(parameters)) {}

  std::string const& sql() const { return sql_; }
  Parameters const& parameters() const { return parameters_; }

 private:
  std::string sql_;
  Parameters parameters_;
};

// The rows of one statement as texts (NULL as the empty text), one text per
// column in every row. A statement that returned no row has no column names.
class DatabaseQueryResult {
 public:
  using Names = std::vector<std::string>;
  using Row = std::vector<std::string>;
  using Rows = std::vector<Row>;

  DatabaseQueryResult() = default;
  // Taken as they are: the connection builds them row by row.
  DatabaseQueryResult(Names&& columnNames, Rows&& rows) noexcept
      : columnNames_(std::move(columnNames)), rows_(std::move(rows)) {}
  // Checked: throws DatabaseException UNEXPECTED_RESULT for rows without
  // column names or for rows whose length is not the number of columns.
  DatabaseQueryResult(Names const& columnNames, Rows const& rows);

  Names const& columnNames() const { return columnNames_; }
  Rows const& rows() const { return rows_; }

 private:
  Names columnNames_;
  Rows rows_;
};

}  // namespace qor::lrplugin::database
