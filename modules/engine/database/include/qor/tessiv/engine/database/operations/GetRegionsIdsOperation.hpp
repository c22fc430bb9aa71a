#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/RegionSelection.hpp"

namespace qor::tessiv::engine::database::operations {

// (file URI, custom id, region id) of the regions of photos, filtered by
// annotations, segmenters and region types.
class GetRegionsIdsOperation : public DatabaseOperation, public RegionSelection {
 public:
  using RegionSelection::RegionSelection;

  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations
