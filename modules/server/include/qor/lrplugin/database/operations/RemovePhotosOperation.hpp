#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// Removes the photos from every project's photo list and every cluster (the
// clusters stay, also when left empty), in one transaction. Without ids it
// holds no statement. The ids go into the SQL in chunks of at most
// REMOVE_PHOTOS_CHUNK, so that no statement passes SQLite's length limit.
class RemovePhotosOperation : public DatabaseOperation {
 public:
  explicit RemovePhotosOperation(std::vector<int> const& photoIds);

  static constexpr std::size_t REMOVE_PHOTOS_CHUNK = 10000;
};

}  // namespace qor::lrplugin::database
