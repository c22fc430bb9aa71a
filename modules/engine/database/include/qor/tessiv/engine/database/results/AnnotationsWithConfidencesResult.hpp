#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// (image id, file URI, custom id, region id, tags) per photo region, in
// ascending order of that key.
class AnnotationsWithConfidencesResult
    : public VectorDatabaseOperationResult<
          std::tuple<unsigned long long, std::string, unsigned long long, unsigned long long,
                     std::vector<TaggingResult>>> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations
