#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Annotations with tagger and confidence per region of one photo.
class GetRegionAnnotationsWithConfidencesOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetRegionAnnotationsWithConfidencesOperation,
    (in, ImageBase,                       registeredImage)
    (in, std::vector<unsigned long long>, regionIds)
    (in, std::vector<std::string>,        taggerTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
