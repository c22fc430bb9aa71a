#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/RegionSelection.hpp"

namespace qor::tessiv::engine::database::operations {

// The regions (data and type) of photos, filtered by annotations, segmenters
// and region types.
class GetRegionsOperation : public DatabaseOperation, public RegionSelection {
 public:
  using RegionSelection::RegionSelection;

  DEFINE_VISITABLE()

  // True when at least one of the photos has a custom id.
  bool hasCustomId() const {
    for (RegisteredImage const& image : registeredImages()) {
      if (image.hasCustomId()) return true;
    }
    return false;
  }
};

}  // namespace qor::tessiv::engine::database::operations
