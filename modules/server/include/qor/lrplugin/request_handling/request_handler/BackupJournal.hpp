#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/Status.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// The temporary files that backups are writing, listed one a line in a text
// file of the database folder, so that the copies of a backup the process
// did not live to finish are removed at the next start. Every member may be
// called from any thread; one process-wide mutex guards the file.
class BackupJournal {
 public:
  // The journal of the database folder of `status`.
  static std::string pathFor(Status const& status);

  explicit BackupJournal(std::string path) : path_(std::move(path)) {}

  // Lists `temporaries`; false when the journal cannot be written.
  bool add(std::vector<std::string> const& temporaries) const;
  // Takes `temporaries` off the list; the journal goes when it is empty.
  void remove(std::vector<std::string> const& temporaries) const;
  // Deletes every listed temporary, its SQLite journal ("-journal") and the
  // copies an engine backup was making beside it, each only while it is a
  // regular file of this user; then the journal. Never throws but
  // std::bad_alloc.
  void removeLeftovers() const;

 private:
  std::string path_;
};

}  // namespace qor::lrplugin::request_handling::request_handler
