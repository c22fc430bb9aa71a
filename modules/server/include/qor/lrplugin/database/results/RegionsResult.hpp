#pragma once

#include <unordered_map>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// Photo id -> region id of the entries of some clusters (GetRegionsOperation);
// a later row of a photo wins. Entries without a region are left out. parse
// throws UNEXPECTED_RESULT for another number of columns than 2.
class RegionsResult final : public DatabaseResult {
 public:
  using Regions = std::unordered_map<int, int>;

  RegionsResult() { regions_.max_load_factor(1.0f); }

  void parse(DatabaseQueryResult const& rows) override;

  Regions const& regions() const { return regions_; }

 private:
  Regions regions_;
};

}  // namespace qor::lrplugin::database
