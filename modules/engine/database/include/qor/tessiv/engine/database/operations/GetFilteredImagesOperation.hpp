#pragma once

#include <deque>
#include <memory>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The photos matching an annotation expression, scored by confidence, or
// their count.
class GetFilteredImagesOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetFilteredImagesOperation,
    (in, std::shared_ptr<AnnotationTerm>, annotations)
    (in, bool,                            getCountOnly)
    // The largest number of results.
    (in, unsigned int,                    quantity)
    // A random pick instead of the best-scored.
    (in, bool,                            randomize)
    // Lowest score first.
    (in, bool,                            invertSortOrder)
    (in, bool,                            withThumbnails)
    // A feature name; when not empty each result carries that descriptor.
    (in, std::string,                     withFeatureData)
    (in, std::deque<unsigned long long>,  restrictionCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
