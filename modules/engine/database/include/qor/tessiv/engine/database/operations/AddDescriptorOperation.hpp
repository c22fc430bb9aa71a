#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Stores one descriptor of a (photo, region).
class AddDescriptorOperation : public DatabaseOperation {
 public:
  AddDescriptorOperation(std::string const& featureName, unsigned long long const& regionId,
                         std::vector<float> const& featureData, unsigned long long const& imageId)
      : featureName_(featureName),
        regionId_(regionId),
        featureData_(featureData),
        imageId_(imageId) {}

  DEFINE_VISITABLE()

  std::string const& featureName() const { return featureName_; }
  unsigned long long regionId() const { return regionId_; }
  std::vector<float> const& featureData() const { return featureData_; }
  unsigned long long imageId() const { return imageId_; }

 private:
  std::string featureName_;
  unsigned long long regionId_ = 0;
  std::vector<float> featureData_;
  unsigned long long imageId_ = 0;
};

}  // namespace qor::tessiv::engine::database::operations
