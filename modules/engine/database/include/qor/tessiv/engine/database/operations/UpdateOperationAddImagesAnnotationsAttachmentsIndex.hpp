#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 17: index on images_annotations_attachments(image_id, region_id,
// annotation_id).
class UpdateOperationAddImagesAnnotationsAttachmentsIndex : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations
