#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The descriptors of given regions of one photo, named by file URI, or by an
// id that is a custom id when hasCustomId is true and an image id otherwise.
class GetDescriptorOperation : public DatabaseOperation {
 public:
  GetDescriptorOperation(std::string const& featureName, std::string const& fileUri,
                         std::vector<unsigned long long> const& regionIds)
      : GetDescriptorOperation(featureName, fileUri, /*id=*/0, regionIds, /*hasCustomId=*/false,
                               /*hasImageId=*/false) {}
  GetDescriptorOperation(std::string const& featureName, unsigned long long const& id,
                         std::vector<unsigned long long> const& regionIds, bool const& hasCustomId)
      : GetDescriptorOperation(featureName, std::string(), id, regionIds, hasCustomId,
                               !hasCustomId) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, GetDescriptorOperation,
    (in, std::string,                     featureName)
    (in, std::string,                     fileUri)
    (in, unsigned long long,              id)
    (in, std::vector<unsigned long long>, regionIds)
    (in, bool,                            hasCustomId)
    (in, bool,                            hasImageId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
