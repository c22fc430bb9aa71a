#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// One stored region, when there is one.
class RegionResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RegionResult,
    (field_copy, bool,         hasRegion)
    (field,      unsigned int, regionNumber)
    (field,      std::string,  regionData)
    (field,      unsigned int, regionType))
  // clang-format on

  // Sets hasRegion() true and the three fields.
  void setRegion(unsigned int regionNumber, std::string const& regionData,
                 unsigned int regionType) {
    hasRegion_ = true;
    regionNumber_ = regionNumber;
    regionData_ = regionData;
    regionType_ = regionType;
  }
};

}  // namespace qor::tessiv::engine::database::operations
