#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace qor::lrplugin::database {

// What went wrong in the server's own database. The numbers travel no wire;
// the request handlers translate them into protocol error codes.
enum class DatabaseErrorCode : std::uint32_t {
  // SQLite result codes without a row of their own, a closed or closing
  // Database, failures while reading rows
  UNKNOWN = 0,
  // SQLite cannot open the file and nothing exists at the path
  DATABASE_NOT_FOUND = 1,
  // SQLite cannot open the file that exists at the path
  DATABASE_CAN_NOT_OPEN = 2,
  DATABASE_OPENED_READONLY = 3,
  // never raised by the database layer
  DATABASE_PROTECTED = 4,
  // SQLite reports a corrupt file or one that is no database
  DATABASE_DAMAGED = 5,
  // another connection or process held the lock for the whole busy timeout
  DATABASE_BUSY = 6,
  // input/output error, disk full, or a write that would hit the live files
  FILE_IO = 7,
  // rows of the wrong shape
  UNEXPECTED_RESULT = 8,
  // a row was required and none came
  EMPTY_RESULT = 9,
};

// A failure of the server database: its code and a description.
// what() is "DatabaseException: <code in decimal>: <description>", built once
// by the constructor.
class DatabaseException : public std::exception {
 public:
  DatabaseException(DatabaseErrorCode code, std::string description);
  ~DatabaseException() override;

  DatabaseErrorCode errorCode() const noexcept { return code_; }
  std::string description() const { return description_; }
  char const* what() const noexcept override;

 private:
  DatabaseErrorCode code_;
  std::string description_;
  std::string what_;
};

}  // namespace qor::lrplugin::database
