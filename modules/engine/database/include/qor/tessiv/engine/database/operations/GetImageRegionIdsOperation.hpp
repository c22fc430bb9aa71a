#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// (file URI, region id) pairs of every photo for a segmenter.
class GetImageRegionIdsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetImageRegionIdsOperation,
    (in, std::string, segmenterType))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
