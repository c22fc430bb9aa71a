#pragma once

#include <set>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Stores the results of a re-analysis of a registered photo.
class UpdateImageOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateImageOperation,
    (in, ImageBase,                  image)
    (in, std::vector<unsigned char>, encodedThumbnail)
    (in, PluginVersionList,          plugins)
    (in, TaggingResultMap,           taggingResultMap)
    (in, RegionFeaturesMap,          regionFeaturesMap)
    // Region key -> id of a stored region.
    (in, RegionIdMap,                existingRegionsMap)
    // Region key -> id of a stored region to be replaced.
    (in, RegionIdMap,                exchangeRegionsMap)
    (in, std::set<std::string>,      configuredTaggersAndFeatureExtractors)
    (in, std::set<std::string>,      taggersToRemove)
    (in, std::set<std::string>,      taggersToKeepAnnotations)
    (in, bool,                       fullUpdate)
    (in, std::vector<std::string>,   featureTypes)
    (in, std::vector<std::string>,   bitcodeMapperTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
