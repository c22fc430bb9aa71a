#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Replaces one stored code and removes its row from the repair work list.
class RepairBitcodeOperation : public DatabaseOperation {
 public:
  RepairBitcodeOperation(unsigned long long const& imageId, unsigned long long const& regionId,
                         std::string const& featureType, std::string const& bitcodeMapperTableName,
                         std::vector<char> const& bitcodeData)
      : imageId_(imageId),
        regionId_(regionId),
        featureType_(featureType),
        bitcodeMapperTableName_(bitcodeMapperTableName),
        bitcodeData_(bitcodeData) {}

  DEFINE_VISITABLE()

  unsigned long long imageId() const { return imageId_; }
  unsigned long long regionId() const { return regionId_; }
  // The extractor whose work-list row is done; returned as a copy.
  std::string featureType() const { return featureType_; }
  // The hash mapper whose code table receives the code; returned as a copy.
  std::string bitcodeMapperTableName() const { return bitcodeMapperTableName_; }
  // Returned as a copy.
  std::vector<char> bitcodeData() const { return bitcodeData_; }

 private:
  unsigned long long imageId_ = 0;
  unsigned long long regionId_ = 0;
  std::string featureType_;
  std::string bitcodeMapperTableName_;
  std::vector<char> bitcodeData_;
};

}  // namespace qor::tessiv::engine::database::operations
