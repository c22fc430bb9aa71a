#pragma once

// A new file for a copy of an SQLite database (a backup), made at a path a
// client chose, possibly in a folder where other users may rename and create
// entries. SQLite would write such a copy by name, following whatever another
// user has put at the name meanwhile (a symbolic link to their folder, a file
// of their own); here it writes through the descriptor opened when the file
// was made, so the data only ever reaches that file, which only this user may
// read.

#include <string>

namespace qor::tessiv::engine::database::sqlite {

class PrivateCopy {
 public:
  // Creates `path` as a new empty file, readable and writable by this user
  // only (0600), and keeps it open. Nothing is made when anything lies at
  // `path` already (a symbolic link is not followed) or the folder does not
  // take it: isOpen() is false then. Never throws but std::bad_alloc.
  explicit PrivateCopy(std::string path);
  // Closes the descriptor; the file itself stays where it is.
  ~PrivateCopy();
  PrivateCopy(PrivateCopy const&) = delete;
  PrivateCopy& operator=(PrivateCopy const&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }
  std::string const& path() const { return path_; }

  // The file name to bind to "VACUUM INTO ?1": a URI that SQLite opens
  // through this file's descriptor, whatever now lies at path(). The
  // connection running the statement must take URI file names
  // (SQLITE_OPEN_URI). Any journal SQLite keeps for the copy stays in
  // memory. Empty when !isOpen().
  std::string vacuumTarget() const;

 private:
  std::string path_;
  int descriptor_ = -1;
};

}  // namespace qor::tessiv::engine::database::sqlite
