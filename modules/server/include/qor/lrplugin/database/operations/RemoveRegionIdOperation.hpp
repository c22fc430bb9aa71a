#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// Removes every cluster entry of `photoId` with region `regionId`, in every
// project.
class RemoveRegionIdOperation : public DatabaseOperation {
 public:
  RemoveRegionIdOperation(int photoId, int regionId);
};

}  // namespace qor::lrplugin::database
