/*
 * Keeps a journal file beside the server database that lists temporary backup paths, one per line,
 * so copies left by an interrupted backup can be removed later. add appends paths, creating the
 * file privately if it is missing. remove drops one matching line per given path and deletes the
 * file once it is empty. removeLeftovers deletes each listed file, its "-journal" companion and
 * the siblings sharing its temporary prefix, then the journal itself. All three hold one mutex
 * shared across the process, so their read-modify-write steps never interleave within this
 * process.
 */
#include "qor/lrplugin/request_handling/request_handler/BackupJournal.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "qor/independent/PrivateFiles.hpp"
#include "qor/independent/WriteTarget.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace {

namespace fs = std::filesystem;

constexpr char kJournalName[] = "tessiv_search_backups.journal";

std::mutex& _journalMutex() {
  // A single mutex serves every BackupJournal, whatever its path.
  static std::mutex mutex;
  return mutex;
}

std::vector<std::string> _read(std::string const& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    // Empty lines are skipped, so they disappear on the next rewrite.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Removes `path` when it is a regular file of this user.
void _removeOwnFile(fs::path const& path) {
  // Files that mayReplaceWith refuses are left alone, and removal errors are ignored.
  if (!independent::mayReplaceWith(path.string())) return;
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

std::string BackupJournal::pathFor(Status const& status) {
  // The journal sits in the directory of the server database file.
  return (fs::path(status.serverDatabaseFile()).parent_path() / kJournalName).string();
}

bool BackupJournal::add(std::vector<std::string> const& temporaries) const {
  std::lock_guard<std::mutex> lock(_journalMutex());
  // The file is created privately before it is opened for appending. The return value reports
  // whether the writes and the flush succeeded.
  independent::createPrivateFileIfMissing(path_);
  std::ofstream file(path_, std::ios::app);
  for (std::string const& temporary : temporaries) file << temporary << '\n';
  file.flush();
  return file.good();
}

void BackupJournal::remove(std::vector<std::string> const& temporaries) const {
  std::lock_guard<std::mutex> lock(_journalMutex());
  std::vector<std::string> lines = _read(path_);
  for (std::string const& temporary : temporaries) {
    // Only the first matching line is erased per given path, so a path added twice and removed
    // once stays listed once.
    auto const found = std::find(lines.begin(), lines.end(), temporary);
    if (found != lines.end()) lines.erase(found);
  }
  std::error_code ignored;
  if (lines.empty()) {
    // An emptied journal is deleted instead of being left as an empty file.
    fs::remove(path_, ignored);
    return;
  }
  std::ofstream file(path_, std::ios::trunc);
  for (std::string const& line : lines) file << line << '\n';
}

void BackupJournal::removeLeftovers() const {
  std::lock_guard<std::mutex> lock(_journalMutex());
  for (std::string const& temporary : _read(path_)) {
    fs::path const path(temporary);
    _removeOwnFile(path);
    // The database engine's journal of a copy it was writing.
    _removeOwnFile(temporary + "-journal");
    // The engine writes its copy beside the temporary it was given.
    std::string const prefix = fs::path(independent::temporaryPrefix(temporary)).filename();
    std::error_code error;
    // An error opening or advancing the directory ends the scan silently.
    for (fs::directory_iterator entry(path.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
      // rfind(prefix, 0) == 0 is a starts-with test on the file name.
      if (entry->path().filename().string().rfind(prefix, 0) == 0) _removeOwnFile(entry->path());
    }
  }
  std::error_code ignored;
  // The journal is deleted even when some listed files could not be removed.
  fs::remove(path_, ignored);
}

}  // namespace qor::lrplugin::request_handling::request_handler
