#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The photos whose stored descriptors lie closest to a query descriptor.
class RetrievalOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RetrievalOperation,
    (in, std::vector<float>,              featureData)
    (in, std::string,                     featureName)
    // Name of the SQL distance function.
    (in, std::string,                     distanceMeasure)
    // Farther results are dropped; negative: none is.
    (in, float,                           distanceLimit)
    // Only descriptors of this region id take part.
    (in, unsigned long long,              regionId)
    (in, bool,                            getCountOnly)
    (in, unsigned int,                    limit)
    (in, bool,                            withThumbnails)
    // When not empty, each result carries this extractor's descriptor.
    (in, std::string,                     withFeatureDataOfName)
    // May be empty.
    (in, std::shared_ptr<AnnotationTerm>, annotations)
    // Empty: no restriction.
    (in, std::deque<unsigned long long>,  restrictionCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
