#pragma once

#include <exception>
#include <string>

#include "qor/raw/Export.hpp"
#include "qor/raw/error_handling/RawModuleStatusCodes.hpp"

namespace qor::error_handling {

// The exception the readers throw internally. It never leaves a public
// operation of the library: every one of them turns it into a StatusResult
// carrying `statusCode()` and `description()`. `what()` is composed once as
// "RawModuleException: " + code in decimal + ": " + description.
class QOR_RAW_API RawModuleException : public std::exception {
 public:
  // Code `unspecifiedError` (1).
  explicit RawModuleException(std::string description);
  RawModuleException(RawModuleStatusCodes code, std::string description);
  ~RawModuleException() override;

  const char* what() const noexcept override;
  RawModuleStatusCodes statusCode() const noexcept { return code_; }
  const std::string& description() const noexcept { return description_; }

 private:
  RawModuleStatusCodes code_;
  std::string description_;
  std::string what_;
};

}  // namespace qor::error_handling
