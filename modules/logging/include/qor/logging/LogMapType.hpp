#pragma once

#include <cstdint>
#include <ios>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

#include "qor/logging/LogMsgType.hpp"

namespace qor::logging {

// One registered output of a stream key: either a rotating set of log files
// that the entry opens and owns, or a stream that the caller owns. The
// registry holds each entry uniquely; the entry's mutex serialises rotation
// and writing on it, and is always taken after the registry lock.
class LogMapType {
 public:
  // An owned log file: opens `fileName` in `mode` combined with output mode.
  // A file that cannot be opened leaves the entry without a file (isOpen()
  // is false); nothing is thrown for it. `nextIndex` is the index of the
  // file that the next rotation opens; fileCount 0 means no limit.
  LogMapType(const std::string& fileName, std::ios_base::openmode mode, std::string baseName,
             std::uint32_t sizeLimit, std::uint32_t fileCount, std::uint32_t nextIndex,
             std::uint32_t typeMask);

  // A borrowed stream; the caller keeps it alive as long as the entry lives.
  LogMapType(std::ostream& stream, std::uint32_t typeMask);

  // Closes and deletes an owned log file; leaves a borrowed stream untouched.
  ~LogMapType();

  LogMapType(const LogMapType&) = delete;
  LogMapType& operator=(const LogMapType&) = delete;

  // Whether the type mask shares a bit with `type`.
  bool accepts(LogMsgType type) const noexcept;

  // False only for an owned log file that is not open.
  bool isOpen() const;

  // Under the entry's mutex: rotates an owned file first when it has reached
  // the size limit, then writes one formatted line and flushes it. Returns
  // false, writing nothing, when the owned file is not open; true otherwise,
  // also when a stream in a failed state swallows the line (a rotation that
  // cannot open its file loses the line this way). Exceptions of the
  // standard library pass through, with the mutex released.
  bool write(const std::string& text, std::uint32_t indent, LogMsgType type);

 private:
  void rotate();

  // Points at *ownedFile_ for an owned log file, at the caller's stream
  // otherwise. Ownership follows how the entry was made, never the stream's
  // dynamic type, so a caller's file stream is never deleted here.
  std::ostream* stream_;
  std::mutex mutex_;
  std::string baseName_;
  std::uint32_t sizeLimit_ = 0;
  std::uint32_t fileCount_ = 0;
  std::uint32_t nextIndex_ = 0;
  std::uint32_t typeMask_ = 0;
  std::unique_ptr<std::ofstream> ownedFile_;
};

}  // namespace qor::logging
