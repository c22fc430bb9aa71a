#pragma once

#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// Photo ids in row order (GetCullingProjectPhotosOperation). parse throws
// UNEXPECTED_RESULT for more than one column.
class PhotosResult final : public DatabaseResult {
 public:
  void parse(DatabaseQueryResult const& rows) override;

  std::vector<int> const& photoIds() const { return photoIds_; }

 private:
  std::vector<int> photoIds_;
};

}  // namespace qor::lrplugin::database
