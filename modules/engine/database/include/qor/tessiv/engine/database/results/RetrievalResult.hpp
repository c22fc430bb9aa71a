#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "qor/tessiv/engine/Thumbnail.hpp"
#include "qor/tessiv/engine/database/results/DequeDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (image id, distance, file URI, custom id, region id or 0, thumbnail or an
// empty one, descriptor or none) per matching photo, nearest first.
class RetrievalResult : public DequeDatabaseOperationResult<
                            std::tuple<unsigned long long, float, std::string, unsigned long long,
                                       unsigned long long, Thumbnail, std::vector<float>>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations
