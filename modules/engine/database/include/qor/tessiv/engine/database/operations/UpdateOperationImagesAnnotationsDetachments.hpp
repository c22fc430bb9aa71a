/*
 * An operation without fields; handing it to the database transaction is enough to run this schema
 * step.
 */
#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 1: creates images_annotations_detachments.
class UpdateOperationImagesAnnotationsDetachments : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations
