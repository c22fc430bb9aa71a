#pragma once

#include <string_view>

namespace qor::tessiv::engine::database::operations {

// Throws error_handling::TessivException with status 100 (invalid argument)
// and the given text.
[[noreturn]] void throwInvalidArgument(std::string_view text);

}  // namespace qor::tessiv::engine::database::operations
