#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qor/independent/Export.hpp"

namespace qor::independent {

// A local file opened for reading, but only when it is a regular file
// (symbolic links followed). Opening never blocks: a FIFO, socket, device or
// folder under a photo's name is refused, and since the file's type is taken
// from the opened descriptor, a file swapped for a FIFO after the check
// cannot make a later open wait for a writer either. The descriptor stays
// open for the object's life; every read goes through it.
//
// Movable, not copyable. Reads may come from several threads at once (they
// take the position as an argument).
class QOR_INDEPENDENT_API RegularFile {
 public:
  enum class State {
    open,        // a regular file, ready to read
    missing,     // nothing at the path (or a dangling link)
    notOpened,   // there is something, but it cannot be opened (permissions, ...)
    notRegular,  // a folder, FIFO, socket or device
  };

  // Never throws.
  explicit RegularFile(const std::string& path) noexcept;
  ~RegularFile();
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  State state() const noexcept { return state_; }
  bool isOpen() const noexcept { return state_ == State::open; }
  // The errno of a failed open or status query; 0 when open.
  int error() const noexcept { return error_; }
  // The size when the file was opened; 0 when not open.
  std::uint64_t size() const noexcept { return size_; }

  // Reads up to `count` bytes at `position` into `out` and returns how many
  // were read: fewer only where the file ends. Throws std::system_error when
  // the file is not open or reading fails.
  std::size_t readAt(std::uint64_t position, unsigned char* out, std::size_t count) const;

  // A path that opens this very file again ("/proc/self/fd/<n>"), for
  // libraries that only open files by name; valid while this object lives.
  // Empty when not open.
  std::string reopenPath() const;

 private:
  void close() noexcept;

  int descriptor_ = -1;
  State state_ = State::missing;
  int error_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace qor::independent
