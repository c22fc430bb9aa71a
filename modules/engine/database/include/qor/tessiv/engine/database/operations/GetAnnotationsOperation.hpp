#pragma once

#include <utility>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The annotations of photos by image id.
class GetAnnotationsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetAnnotationsOperation,
    (in, std::vector<unsigned long long>, ids))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
