#pragma once

#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Removes regions of a photo, recording them as removed by the user when
// addToDetachmentTable is true.
class RemoveImageRegionsOperation : public DatabaseOperation {
 public:
  RemoveImageRegionsOperation(RegisteredImage const& registeredImage,
                              std::vector<unsigned long long> const& regionIds,
                              bool addToDetachmentTable)
      : registeredImage_(registeredImage),
        regionIds_(regionIds),
        addToDetachmentTable_(addToDetachmentTable) {}

  DEFINE_VISITABLE()

  RegisteredImage const& registeredImage() const { return registeredImage_; }
  std::vector<unsigned long long> const& regionIds() const { return regionIds_; }
  bool addToDetachmentTable() const { return addToDetachmentTable_; }

 private:
  RegisteredImage registeredImage_;
  std::vector<unsigned long long> regionIds_;
  bool addToDetachmentTable_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
