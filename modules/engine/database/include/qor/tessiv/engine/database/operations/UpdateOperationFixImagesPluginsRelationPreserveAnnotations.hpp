#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 19: relates every photo related to the scene-embedding extractor to each
// configured tagger version too.
class UpdateOperationFixImagesPluginsRelationPreserveAnnotations : public DatabaseOperation {
 public:
  UpdateOperationFixImagesPluginsRelationPreserveAnnotations(
      std::vector<PluginVersion> const& configuredTaggers,
      std::string const& sceneEmbeddingExtractorName)
      : configuredTaggers_(configuredTaggers),
        sceneEmbeddingExtractorName_(sceneEmbeddingExtractorName) {}

  DEFINE_VISITABLE()

  std::vector<PluginVersion> const& configuredTaggers() const { return configuredTaggers_; }
  std::string const& sceneEmbeddingExtractorName() const { return sceneEmbeddingExtractorName_; }

 private:
  std::vector<PluginVersion> configuredTaggers_;
  std::string sceneEmbeddingExtractorName_;
};

}  // namespace qor::tessiv::engine::database::operations
