#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Stores one code of a (photo, region).
class AddBitcodeOperation : public DatabaseOperation {
 public:
  AddBitcodeOperation(std::string const& bitcodeMapperName, unsigned long long const& regionId,
                      std::vector<char> const& bitcodeData, unsigned long long const& imageId)
      : bitcodeMapperName_(bitcodeMapperName),
        regionId_(regionId),
        bitcodeData_(bitcodeData),
        imageId_(imageId) {}

  DEFINE_VISITABLE()

  std::string const& bitcodeMapperName() const { return bitcodeMapperName_; }
  unsigned long long regionId() const { return regionId_; }
  std::vector<char> const& bitcodeData() const { return bitcodeData_; }
  unsigned long long imageId() const { return imageId_; }

 private:
  std::string bitcodeMapperName_;
  unsigned long long regionId_ = 0;
  std::vector<char> bitcodeData_;
  unsigned long long imageId_ = 0;
};

}  // namespace qor::tessiv::engine::database::operations
