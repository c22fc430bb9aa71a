#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Deletes an annotation, restricted to one tagger when tagger is not empty;
// with keepDetachments the annotations the user detached stay recorded.
class RemoveAnnotationOperation : public DatabaseOperation {
 public:
  RemoveAnnotationOperation(std::string const& annotation, bool keepDetachments)
      : RemoveAnnotationOperation(annotation, std::string(), keepDetachments) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RemoveAnnotationOperation,
    (in, std::string, annotation)
    (in, std::string, tagger)
    (in, bool,        keepDetachments))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
