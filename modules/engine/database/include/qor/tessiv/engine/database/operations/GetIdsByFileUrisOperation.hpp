#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Image ids by file URIs, or custom ids when useCustomIds is true.
class GetIdsByFileUrisOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetIdsByFileUrisOperation,
    (in, std::vector<std::string>, fileUris)
    (in, bool,                     useCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
