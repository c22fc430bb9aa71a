/*
 * Raises the invalid-argument status exception used by operation constructors and field checks,
 * copying the text into an owned string.
 */
#include "InvalidArgument.hpp"

#include <string>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::database::operations {

void throwInvalidArgument(std::string_view text) {
  throw error_handling::TessivException(error_handling::StatusCodes::INVALID_ARGUMENT,
                                        std::string(text));
}

}  // namespace qor::tessiv::engine::database::operations
