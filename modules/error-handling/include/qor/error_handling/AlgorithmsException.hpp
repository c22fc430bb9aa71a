#pragma once

#include <cstdint>
#include <exception>
#include <string>

// Plug-ins are built with hidden visibility; the exception type must stay
// visible so that every library refers to the one type identity defined in
// libqor-algorithms-error-handling.
#define QOR_ERROR_HANDLING_API __attribute__((visibility("default")))

namespace qor::error_handling {

// Status codes of the plug-in framework and the analysis plug-ins. The numbers
// reach the engine, which decides by them whether a plug-in is skipped for an
// image or the failure is passed on, so they never change.
enum AlgorithmsStatusCodes : std::uint32_t {
  UNSPECIFIED_ALGORITHMS_ERROR = 1,
  // The image is too small for the plug-in; the caller skips the plug-in for
  // this image and goes on.
  IMAGE_TOO_SMALL_FOR_PLUGIN = 100,
  PLUGIN_LIBRARY_NOT_FOUND = 115,
};

// The exception type of the plug-in framework and every analysis plug-in: a
// status code and a description. Thrown by value, caught by reference. Its
// destructor is defined in libqor-algorithms-error-handling, so the type's
// identity lives there alone and an exception thrown inside a plug-in library
// is caught by type in the engine library.
class QOR_ERROR_HANDLING_API AlgorithmsException : public std::exception {
 public:
  // Status code 1 (UNSPECIFIED_ALGORITHMS_ERROR).
  explicit AlgorithmsException(const std::string& description);
  AlgorithmsException(const AlgorithmsStatusCodes& statusCode, const std::string& description);
  ~AlgorithmsException() override;

  const AlgorithmsStatusCodes& statusCode() const noexcept { return statusCode_; }
  // The description exactly as given, without the prefix of what().
  const std::string& description() const noexcept { return description_; }
  // "AlgorithmsException: <code>: <description>", built once at construction
  // and valid as long as the exception object lives.
  const char* what() const noexcept override;

 private:
  AlgorithmsStatusCodes statusCode_;
  std::string description_;
  std::string message_;
};

}  // namespace qor::error_handling
