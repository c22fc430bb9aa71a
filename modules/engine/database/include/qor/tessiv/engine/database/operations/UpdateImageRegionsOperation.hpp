#pragma once

#include <map>
#include <string>
#include <vector>

#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Replaces changed regions of photos together with their descriptors and
// codes.
class UpdateImageRegionsOperation : public DatabaseOperation {
 public:
  UpdateImageRegionsOperation(
      std::vector<std::string> const& fileUris,
      std::map<std::string, std::vector<unsigned long long>> const& regionIdsToUpdate,
      std::map<std::string, std::vector<RegionInfo>> const& changedRegions,
      std::vector<std::string> const& featureTypes,
      std::vector<std::string> const& bitcodeMapperTypes)
      : fileUris_(fileUris),
        regionIdsToUpdate_(regionIdsToUpdate),
        changedRegions_(changedRegions),
        featureTypes_(featureTypes),
        bitcodeMapperTypes_(bitcodeMapperTypes) {}

  DEFINE_VISITABLE()

  std::vector<std::string> const& fileUris() const { return fileUris_; }
  // File URI -> ids of the regions to replace.
  std::map<std::string, std::vector<unsigned long long>> const& regionIdsToUpdate() const {
    return regionIdsToUpdate_;
  }
  // File URI -> the new regions.
  std::map<std::string, std::vector<RegionInfo>> const& changedRegions() const {
    return changedRegions_;
  }
  std::vector<std::string> const& featureTypes() const { return featureTypes_; }
  std::vector<std::string> const& bitcodeMapperTypes() const { return bitcodeMapperTypes_; }

 private:
  std::vector<std::string> fileUris_;
  std::map<std::string, std::vector<unsigned long long>> regionIdsToUpdate_;
  std::map<std::string, std::vector<RegionInfo>> changedRegions_;
  std::vector<std::string> featureTypes_;
  std::vector<std::string> bitcodeMapperTypes_;
};

}  // namespace qor::tessiv::engine::database::operations
