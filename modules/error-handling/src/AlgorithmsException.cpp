#include "qor/error_handling/AlgorithmsException.hpp"

namespace qor::error_handling {

namespace {
constexpr const char* kMessagePrefix = "AlgorithmsException: ";
constexpr const char* kCodeSeparator = ": ";
}  // namespace

AlgorithmsException::AlgorithmsException(const std::string& description)
    : AlgorithmsException(UNSPECIFIED_ALGORITHMS_ERROR, description) {}

AlgorithmsException::AlgorithmsException(const AlgorithmsStatusCodes& statusCode,
                                         const std::string& description)
    : statusCode_(statusCode),
      description_(description),
      message_(kMessagePrefix + std::to_string(static_cast<std::uint32_t>(statusCode)) +
               kCodeSeparator + description) {}

// Defined here, out of line, so that the vtable and type information are
// emitted in this library only.
AlgorithmsException::~AlgorithmsException() = default;

const char* AlgorithmsException::what() const noexcept { return message_.c_str(); }

}  // namespace qor::error_handling
