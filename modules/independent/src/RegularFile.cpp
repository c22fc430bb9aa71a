#include "qor/independent/RegularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

namespace qor::independent {

RegularFile::RegularFile(const std::string& path) noexcept {
  // The status first, so that a device or FIFO is not even opened (opening
  // some devices has effects of its own) ...
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    error_ = errno;
    state_ = error_ == ENOENT || error_ == ENOTDIR ? State::missing : State::notOpened;
    return;
  }
  if (!S_ISREG(status.st_mode)) {
    state_ = State::notRegular;
    return;
  }
  // ... and the descriptor's own status after opening, since the path may
  // name something else by now. O_NONBLOCK makes the open of a FIFO return
  // at once instead of waiting for a writer; it changes nothing for regular
  // files.
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor_ < 0) {
    error_ = errno;
    state_ = error_ == ENOENT ? State::missing : State::notOpened;
    return;
  }
  if (::fstat(descriptor_, &status) != 0) {
    error_ = errno;
    state_ = State::notOpened;
    close();
    return;
  }
  if (!S_ISREG(status.st_mode)) {
    state_ = State::notRegular;
    close();
    return;
  }
  state_ = State::open;
  size_ = static_cast<std::uint64_t>(status.st_size);
}

RegularFile::~RegularFile() { close(); }

RegularFile::RegularFile(RegularFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      state_(std::exchange(other.state_, State::missing)),
      error_(other.error_),
      size_(std::exchange(other.size_, 0)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    state_ = std::exchange(other.state_, State::missing);
    error_ = other.error_;
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void RegularFile::close() noexcept {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

std::size_t RegularFile::readAt(std::uint64_t position, unsigned char* out,
                                std::size_t count) const {
  if (descriptor_ < 0) throw std::system_error(EBADF, std::generic_category(), "read");
  // Offsets come from file headers: one beyond what a file can hold reads
  // nothing rather than failing.
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (position > kLargest) return 0;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got =
        ::pread(descriptor_, out + done, count - done, static_cast<off_t>(position + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "read");
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::string RegularFile::reopenPath() const {
  if (descriptor_ < 0) return {};
  return "/proc/self/fd/" + std::to_string(descriptor_);
}

}  // namespace qor::independent
