#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 19: relates every photo related to the scene-embedding extractor to each
// configured tagger version too.
class UpdateOperationFixImagesPluginsRelationPreserveAnnotations : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateOperationFixImagesPluginsRelationPreserveAnnotations,
    (in, std::vector<PluginVersion>, configuredTaggers)
    (in, std::string,                sceneEmbeddingExtractorName))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
