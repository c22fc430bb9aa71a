#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Adds missing analysis results to a photo found by its file URI.
// Throws TessivException 100 when the photo has no file URI (a custom id alone
// is not enough).
class CompleteImageOperation : public DatabaseOperation {
 public:
  CompleteImageOperation(RegisteredImage const& image, PluginVersionList const& plugins,
                         TaggingResultMap const& taggingResultMap,
                         RegionFeaturesMap const& regionFeaturesMap);

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, CompleteImageOperation,
    (in, std::string,       fileUri)
    (in, PluginVersionList, plugins)
    (in, TaggingResultMap,  taggingResultMap)
    (in, RegionFeaturesMap, regionFeaturesMap))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
