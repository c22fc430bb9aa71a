#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Adds an annotation text when it is new and relates it to a tagger.
class AddAnnotationOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddAnnotationOperation,
    (in, std::string,   annotation)
    (in, PluginVersion, tagger))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
