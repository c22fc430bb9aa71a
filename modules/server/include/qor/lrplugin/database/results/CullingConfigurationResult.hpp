#pragma once

#include <cstdint>

#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"

namespace qor::lrplugin::database {

// The id and configuration of one project (GetCullingConfigurationOperation).
// parse throws EMPTY_RESULT when no row came, UNEXPECTED_RESULT for another
// number of columns, and the archive's exception for a stored text it cannot
// read; further rows are not read.
class CullingConfigurationResult final : public DatabaseResult {
 public:
  void parse(DatabaseQueryResult const& rows) override;

  std::uint32_t projectId() const { return projectId_; }
  model::CullingConfiguration const& configuration() const { return configuration_; }

 private:
  std::uint32_t projectId_ = 0;
  model::CullingConfiguration configuration_;
};

}  // namespace qor::lrplugin::database
