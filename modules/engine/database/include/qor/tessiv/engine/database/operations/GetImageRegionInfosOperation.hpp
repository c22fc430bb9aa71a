#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Region ids with their segmenter names for photo regions.
class GetImageRegionInfosOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetImageRegionInfosOperation,
    (in, ImageRegionList, registeredImageRegions))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
