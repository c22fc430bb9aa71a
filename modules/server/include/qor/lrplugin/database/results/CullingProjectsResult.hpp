#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// (id, name) of every project in row order (GetCullingProjectsOperation).
// parse throws UNEXPECTED_RESULT for another number of columns than 2.
class CullingProjectsResult final : public DatabaseResult {
 public:
  using Projects = std::vector<std::pair<std::uint32_t, std::string>>;

  void parse(DatabaseQueryResult const& rows) override;

  Projects const& projects() const { return projects_; }

 private:
  Projects projects_;
};

}  // namespace qor::lrplugin::database
