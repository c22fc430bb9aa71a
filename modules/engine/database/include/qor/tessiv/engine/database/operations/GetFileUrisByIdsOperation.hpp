#pragma once

#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// File URIs by image ids, or by custom ids when useCustomIds is true.
class GetFileUrisByIdsOperation : public DatabaseOperation {
 public:
  GetFileUrisByIdsOperation(std::vector<unsigned long long> const& ids, bool useCustomIds)
      : ids_(ids), useCustomIds_(useCustomIds) {}

  DEFINE_VISITABLE()

  std::vector<unsigned long long> const& ids() const { return ids_; }
  bool useCustomIds() const { return useCustomIds_; }

 private:
  std::vector<unsigned long long> ids_;
  bool useCustomIds_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
