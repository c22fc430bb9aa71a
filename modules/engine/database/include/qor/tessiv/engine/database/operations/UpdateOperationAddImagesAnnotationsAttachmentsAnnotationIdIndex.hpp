/*
 * Carries no data: the operation's type alone, passed through the visitor hook below, selects this
 * schema step.
 */
#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 18: index on images_annotations_attachments(annotation_id).
class UpdateOperationAddImagesAnnotationsAttachmentsAnnotationIdIndex : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations
