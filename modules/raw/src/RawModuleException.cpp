/*
 * Composes the message once at construction, as "RawModuleException: <code>: <description>", so
 * what() returns a pointer into a member that lives as long as the exception.
 */
#include "qor/raw/error_handling/RawModuleException.hpp"

#include <utility>

namespace qor::error_handling {

// A description alone is reported as unspecifiedError.
RawModuleException::RawModuleException(std::string description)
    : RawModuleException(RawModuleStatusCodes::unspecifiedError, std::move(description)) {}

RawModuleException::RawModuleException(RawModuleStatusCodes code, std::string description)
    : code_(code), description_(std::move(description)) {
  what_ = "RawModuleException: " + std::to_string(static_cast<std::uint32_t>(code_)) + ": " +
          description_;
}

RawModuleException::~RawModuleException() = default;

const char* RawModuleException::what() const noexcept { return what_.c_str(); }

}  // namespace qor::error_handling
