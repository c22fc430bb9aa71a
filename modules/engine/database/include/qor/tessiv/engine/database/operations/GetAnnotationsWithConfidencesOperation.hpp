/*
 * Carries a request for annotations with tagger and confidence for a set of photos, given either
 * as image ids or as registered photos. Each public constructor fills one photo list, leaves the
 * other empty and passes taggerTypes through, delegating to the three-field constructor in the
 * declared field order.
 */
#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Annotations with tagger and confidence per photo, the photos named by
// image id or as registered photos.
class GetAnnotationsWithConfidencesOperation : public DatabaseOperation {
 public:
  // Leaves registeredImages empty; an empty imageIds here gives an operation that names no photo
  // at all.
  GetAnnotationsWithConfidencesOperation(std::vector<unsigned long long> const& imageIds,
                                         std::vector<std::string> const& taggerTypes)
      : GetAnnotationsWithConfidencesOperation(imageIds, {}, taggerTypes) {}
  // Leaves imageIds empty; the leading {} binds to the first field's type, std::vector<unsigned
  // long long>.
  GetAnnotationsWithConfidencesOperation(std::vector<RegisteredImage> const& registeredImages,
                                         std::vector<std::string> const& taggerTypes)
      : GetAnnotationsWithConfidencesOperation({}, registeredImages, taggerTypes) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, GetAnnotationsWithConfidencesOperation,
    (in, std::vector<unsigned long long>, imageIds)
    (in, std::vector<RegisteredImage>,    registeredImages)
    (in, std::vector<std::string>,        taggerTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
