#pragma once

// The status every engine API function answers with, alone or as the first
// member of its result record. Standard C++ only: the server includes it.

#include <string>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api {

// Code 0 with an empty description is success; otherwise the code and text
// of the failure. A plain record: members are read and written directly.
struct StatusResult {
  // Code 0, empty description.
  StatusResult() = default;
  StatusResult(error_handling::StatusCodes statusCode, std::string const& description);

  error_handling::StatusCodes statusCode = error_handling::SUCCESS;
  std::string description;
};

}  // namespace qor::tessiv::api
