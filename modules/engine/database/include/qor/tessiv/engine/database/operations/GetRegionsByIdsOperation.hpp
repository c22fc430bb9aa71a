#pragma once

#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Region data and type by region id.
class GetRegionsByIdsOperation : public DatabaseOperation {
 public:
  explicit GetRegionsByIdsOperation(std::vector<unsigned long long> const& regionIds)
      : regionIds_(regionIds) {}

  DEFINE_VISITABLE()

  std::vector<unsigned long long> const& regionIds() const { return regionIds_; }

 private:
  std::vector<unsigned long long> regionIds_;
};

}  // namespace qor::tessiv::engine::database::operations
