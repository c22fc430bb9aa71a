#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 16: rescales the stored confidences, the two named taggers apart from the
// others.
class UpdateOperationCorrectAnnotationConfidences : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateOperationCorrectAnnotationConfidences,
    (in, std::string, customTaggerName)
    (in, std::string, pictureTraitTaggerName))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
