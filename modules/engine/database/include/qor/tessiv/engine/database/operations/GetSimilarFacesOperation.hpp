#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The face regions closest to a query face.
class GetSimilarFacesOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetSimilarFacesOperation,
    (in, std::vector<float>,              exampleRegionFeatureData)
    (in, std::string,                     segmenterName)
    (in, std::string,                     featureName)
    (in, std::string,                     distanceMeasure)
    (in, float,                           distanceLimit)
    (in, unsigned int,                    limit)
    // Only the nearest face of each photo.
    (in, bool,                            oneResultPerImage)
    // The fewest face regions a photo must have.
    (in, unsigned int,                    minFaceRegionsCount)
    // Expression on the face regions' annotations.
    (in, std::shared_ptr<AnnotationTerm>, regionAnnotations)
    // Expression on the photos' annotations.
    (in, std::shared_ptr<AnnotationTerm>, annotations)
    (in, std::deque<unsigned long long>,  restrictionCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
