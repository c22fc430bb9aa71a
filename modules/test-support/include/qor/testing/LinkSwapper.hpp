#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace qor::testing {

// Plays another user of a folder where everybody may rename and create
// entries (world-writable, without the sticky bit): swap() moves every file
// whose name holds `marker` aside and puts a symbolic link to a new name in
// `elsewhere` in its place, so that whatever then writes to that name by name
// writes into `elsewhere`. Called from a log line that the code under test
// writes between making such a file and writing it (LogHook), it stands for a
// racer that wins every race.
class LinkSwapper {
 public:
  LinkSwapper(std::filesystem::path folder, std::filesystem::path elsewhere, std::string marker)
      : folder_(std::move(folder)), elsewhere_(std::move(elsewhere)), marker_(std::move(marker)) {}

  void swap() {
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
      std::string const name = entry->path().filename().string();
      if (name.find(marker_) == std::string::npos || entry->is_symlink()) continue;
      std::string const number = std::to_string(swaps_++);
      std::error_code failed;
      fs::rename(entry->path(), folder_ / ("moved-" + number), failed);
      if (!failed) fs::create_symlink(elsewhere_ / ("stolen-" + number + ".db"), entry->path());
    }
  }
  int swaps() const { return swaps_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path elsewhere_;
  std::string marker_;
  int swaps_ = 0;
};

}  // namespace qor::testing
