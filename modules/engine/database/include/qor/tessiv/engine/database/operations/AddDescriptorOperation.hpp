#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Stores one descriptor of a (photo, region).
class AddDescriptorOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddDescriptorOperation,
    (in, std::string,        featureName)
    (in, unsigned long long, regionId)
    (in, std::vector<float>, featureData)
    (in, unsigned long long, imageId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
