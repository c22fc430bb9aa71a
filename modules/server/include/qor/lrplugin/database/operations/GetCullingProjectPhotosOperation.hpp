#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// The photos of the project `name`; read with PhotosResult.
class GetCullingProjectPhotosOperation : public DatabaseOperation {
 public:
  explicit GetCullingProjectPhotosOperation(std::string const& name);
};

}  // namespace qor::lrplugin::database
