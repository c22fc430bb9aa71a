#pragma once

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Region ids with their segmenter names for photo regions.
class GetImageRegionInfosOperation : public DatabaseOperation {
 public:
  explicit GetImageRegionInfosOperation(ImageRegionList const& registeredImageRegions)
      : registeredImageRegions_(registeredImageRegions) {}

  DEFINE_VISITABLE()

  ImageRegionList const& registeredImageRegions() const { return registeredImageRegions_; }

 private:
  ImageRegionList registeredImageRegions_;
};

}  // namespace qor::tessiv::engine::database::operations
