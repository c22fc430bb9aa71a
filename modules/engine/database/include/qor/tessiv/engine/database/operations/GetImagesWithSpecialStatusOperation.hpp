#pragma once

#include <vector>

#include "qor/tessiv/engine/ImagesSpecialStatus.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Lists the photos in a special state (0: exactly one region relation;
// 1: no annotation relation).
class GetImagesWithSpecialStatusOperation : public DatabaseOperation {
 public:
  GetImagesWithSpecialStatusOperation(ImagesSpecialStatus const& imagesSpecialStatus,
                                      std::vector<unsigned long long> const& restrictionCustomIds)
      : imagesSpecialStatus_(imagesSpecialStatus), restrictionCustomIds_(restrictionCustomIds) {}

  DEFINE_VISITABLE()

  ImagesSpecialStatus imagesSpecialStatus() const { return imagesSpecialStatus_; }
  // Empty: no restriction.
  std::vector<unsigned long long> const& restrictionCustomIds() const {
    return restrictionCustomIds_;
  }

 private:
  ImagesSpecialStatus imagesSpecialStatus_{};
  std::vector<unsigned long long> restrictionCustomIds_;
};

}  // namespace qor::tessiv::engine::database::operations
