/*
 * Carries no parameters, so only its type tells the database transaction to run this schema step.
 */
#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 2: creates images_annotations_attachments.
class UpdateOperationImagesAnnotationsAttachments : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations
