#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Creates the descriptor table of a feature extractor.
class AddDescriptorTableOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddDescriptorTableOperation,
    (in, std::string, featureName))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
