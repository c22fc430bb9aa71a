#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Image ids by file URIs, or custom ids when useCustomIds is true.
class GetIdsByFileUrisOperation : public DatabaseOperation {
 public:
  GetIdsByFileUrisOperation(std::vector<std::string> const& fileUris, bool useCustomIds)
      : fileUris_(fileUris), useCustomIds_(useCustomIds) {}

  DEFINE_VISITABLE()

  std::vector<std::string> const& fileUris() const { return fileUris_; }
  bool useCustomIds() const { return useCustomIds_; }

 private:
  std::vector<std::string> fileUris_;
  bool useCustomIds_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
