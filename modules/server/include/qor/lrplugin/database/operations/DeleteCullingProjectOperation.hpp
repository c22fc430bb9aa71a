#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// Deletes the project `name`; its clusters, their photo relations and its
// photo list go by cascade.
class DeleteCullingProjectOperation : public DatabaseOperation {
 public:
  explicit DeleteCullingProjectOperation(std::string const& name);
};

}  // namespace qor::lrplugin::database
