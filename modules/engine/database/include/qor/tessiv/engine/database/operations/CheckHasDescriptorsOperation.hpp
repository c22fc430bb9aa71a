#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Whether any of these extractors has a stored descriptor.
class CheckHasDescriptorsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, CheckHasDescriptorsOperation,
    (in, std::vector<std::string>, featureTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
