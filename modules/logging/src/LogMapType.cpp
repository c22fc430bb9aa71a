#include "qor/logging/LogMapType.hpp"

#include <fstream>
#include <ostream>
#include <utility>

#include "LogLine.hpp"
#include "qor/independent/PrivateFiles.hpp"

namespace qor::logging {

namespace {

// Log lines name the user's photos and what was found in them: a log file
// that does not exist yet is made for this user only. One that exists keeps
// its mode.
std::string const& _createdPrivately(std::string const& fileName) {
  independent::createPrivateFileIfMissing(fileName);
  return fileName;
}

}  // namespace

LogMapType::LogMapType(const std::string& fileName, std::ios_base::openmode mode,
                       std::string baseName, std::uint32_t sizeLimit, std::uint32_t fileCount,
                       std::uint32_t nextIndex, std::uint32_t typeMask)
    : stream_(nullptr),
      baseName_(std::move(baseName)),
      sizeLimit_(sizeLimit),
      fileCount_(fileCount),
      nextIndex_(nextIndex),
      typeMask_(typeMask),
      ownedFile_(
          std::make_unique<std::ofstream>(_createdPrivately(fileName), mode | std::ios_base::out)) {
  stream_ = ownedFile_.get();
}

LogMapType::LogMapType(std::ostream& stream, std::uint32_t typeMask)
    : stream_(&stream), typeMask_(typeMask) {}

LogMapType::~LogMapType() {
  if (ownedFile_ && ownedFile_->is_open()) {
    ownedFile_->close();
  }
}

bool LogMapType::accepts(LogMsgType type) const noexcept {
  return (typeMask_ & static_cast<std::uint32_t>(type)) != 0;
}

bool LogMapType::isOpen() const { return !ownedFile_ || ownedFile_->is_open(); }

bool LogMapType::write(const std::string& text, std::uint32_t indent, LogMsgType type) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (ownedFile_) {
    if (!ownedFile_->is_open()) {
      return false;
    }
    // A file opened to append starts at its end, so the write position is
    // the file's size. The check comes before writing: a file grows past
    // the limit by less than one line.
    if (!ownedFile_->fail()) {
      const std::streamoff position = ownedFile_->tellp();
      if (position >= 0 && static_cast<std::uint64_t>(position) >= sizeLimit_) {
        rotate();
      }
    }
  }
  const std::string line = formatLogLine(text, indent, type);
  stream_->write(line.data(), static_cast<std::streamsize>(line.size()));
  stream_->flush();
  return true;
}

void LogMapType::rotate() {
  const std::string name = createLogFileName(baseName_, nextIndex_);
  ownedFile_->close();
  // Always truncate: the file being reused is the oldest of the set.
  // A failed open leaves the stream failed and without a file.
  ownedFile_->open(_createdPrivately(name), std::ios_base::out | std::ios_base::trunc);
  ++nextIndex_;
  if (fileCount_ != 0) {
    nextIndex_ %= fileCount_;
  }
}

}  // namespace qor::logging
