#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Gives an annotation a new text; when isCustom is true its hierarchical
// children (texts beginning with the old text and "|") follow it.
class RenameAnnotationOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RenameAnnotationOperation,
    (in, std::string, annotation)
    (in, std::string, newName)
    (in, bool,        isCustom))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
