#pragma once

#include <string>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

// The outcome for one photo; code 0 with an empty description is success.
// Fields are read directly.
struct Status {
  Status() = default;
  Status(error_handling::StatusCodes const& statusCode, std::string const& description)
      : statusCode(statusCode), description(description) {}

  error_handling::StatusCodes statusCode = error_handling::SUCCESS;
  std::string description;
};

}  // namespace qor::tessiv::engine
