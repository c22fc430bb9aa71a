#pragma once

// The description a database result reports before any transaction filled it.
// Handlers and callers compare it, so it changes only together with them.

#include <string_view>

namespace qor::tessiv::engine::database::operations::texts {

inline constexpr std::string_view kDefaultDescription = "Default description";

}  // namespace qor::tessiv::engine::database::operations::texts
