#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImagesSpecialStatus.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Lists the photos in a special state (0: exactly one region relation;
// 1: no annotation relation).
class GetImagesWithSpecialStatusOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetImagesWithSpecialStatusOperation,
    (in, ImagesSpecialStatus,             imagesSpecialStatus)
    // Empty: no restriction.
    (in, std::vector<unsigned long long>, restrictionCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
