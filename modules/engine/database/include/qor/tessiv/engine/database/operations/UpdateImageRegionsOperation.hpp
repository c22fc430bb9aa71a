#pragma once

#include <map>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Replaces changed regions of photos together with their descriptors and
// codes.
class UpdateImageRegionsOperation : public DatabaseOperation {
 public:
  // File URI -> ids of the regions to replace.
  using RegionIdsByFileUri = std::map<std::string, std::vector<unsigned long long>>;
  // File URI -> the new regions.
  using RegionsByFileUri = std::map<std::string, std::vector<RegionInfo>>;

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateImageRegionsOperation,
    (in, std::vector<std::string>, fileUris)
    (in, RegionIdsByFileUri,       regionIdsToUpdate)
    (in, RegionsByFileUri,         changedRegions)
    (in, std::vector<std::string>, featureTypes)
    (in, std::vector<std::string>, bitcodeMapperTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
