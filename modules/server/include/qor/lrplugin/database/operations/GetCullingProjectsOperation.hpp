#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// The id and name of every project; read with CullingProjectsResult.
class GetCullingProjectsOperation : public DatabaseOperation {
 public:
  GetCullingProjectsOperation();
};

}  // namespace qor::lrplugin::database
