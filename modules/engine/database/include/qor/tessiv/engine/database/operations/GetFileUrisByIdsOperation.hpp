#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// File URIs by image ids, or by custom ids when useCustomIds is true.
class GetFileUrisByIdsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetFileUrisByIdsOperation,
    (in, std::vector<unsigned long long>, ids)
    (in, bool,                            useCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
