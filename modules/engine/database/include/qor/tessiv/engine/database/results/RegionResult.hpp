#pragma once

#include <string>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// One stored region, when there is one.
class RegionResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // Sets hasRegion() true and the three fields.
  void setRegion(unsigned int regionNumber, std::string const& regionData,
                 unsigned int regionType) {
    hasRegion_ = true;
    regionNumber_ = regionNumber;
    regionData_ = regionData;
    regionType_ = regionType;
  }

  bool hasRegion() const { return hasRegion_; }
  unsigned int const& regionNumber() const { return regionNumber_; }
  std::string const& regionData() const { return regionData_; }
  unsigned int const& regionType() const { return regionType_; }

 private:
  bool hasRegion_ = false;
  unsigned int regionNumber_ = 0;
  std::string regionData_;
  unsigned int regionType_ = 0;
};

}  // namespace qor::tessiv::engine::database::operations
