#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// (file URI, region id) pairs of every photo for a segmenter.
class GetImageRegionIdsOperation : public DatabaseOperation {
 public:
  explicit GetImageRegionIdsOperation(std::string const& segmenterType)
      : segmenterType_(segmenterType) {}

  DEFINE_VISITABLE()

  std::string const& segmenterType() const { return segmenterType_; }

 private:
  std::string segmenterType_;
};

}  // namespace qor::tessiv::engine::database::operations
