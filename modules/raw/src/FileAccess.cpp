/*
 * Adapts a RegularFile into a ByteSource and explains why a file could not be opened.
 */
#include "FileAccess.hpp"

#include <system_error>

namespace qor::raw::detail {

ByteSource fileSource(const independent::RegularFile& file) {
  // The lambda holds the file by reference, so the file must outlive the source.
  return [&file](std::uint64_t position, std::size_t count, unsigned char* out) {
    try {
      // A short read or a system_error counts as "not there".
      return file.readAt(position, out, count) == count;
    } catch (const std::system_error&) {
      return false;
    }
  };
}

std::string unopenedReason(const independent::RegularFile& file) {
  if (file.state() == independent::RegularFile::State::notRegular) return "not a regular file";
  // Otherwise the stored error number is rendered as its generic system message.
  return std::generic_category().message(file.error());
}

}  // namespace qor::raw::detail
