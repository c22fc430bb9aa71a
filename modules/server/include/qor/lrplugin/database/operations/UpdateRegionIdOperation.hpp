#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// Points every cluster entry of `photoId` with region `oldRegionId`, in
// every project, to `newRegionId`.
class UpdateRegionIdOperation : public DatabaseOperation {
 public:
  UpdateRegionIdOperation(int photoId, int oldRegionId, int newRegionId);
};

}  // namespace qor::lrplugin::database
