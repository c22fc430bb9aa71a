#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Region data and type by region id.
class GetRegionsByIdsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetRegionsByIdsOperation,
    (in, std::vector<unsigned long long>, regionIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
