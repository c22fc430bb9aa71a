/*
 * Builds the what() text once in the constructor, so what() only returns a pointer into message_,
 * valid as long as the exception object lives.
 */
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::error_handling {

TessivException::TessivException(const std::string& description)
    : TessivException(UNSPECIFIED_ERROR, description) {}

TessivException::TessivException(const StatusCodes& code, const std::string& description)
    : code_(code),
      description_(description),
      message_("TessivException: " + std::to_string(static_cast<std::uint32_t>(code)) + ": " +
               description) {}

TessivException::~TessivException() = default;

const char* TessivException::what() const noexcept { return message_.c_str(); }

}  // namespace qor::tessiv::error_handling
