/*
 * Carries one newly analysed photo to the database as an immutable operation: its file URI, its
 * optional custom id, the encoded thumbnail, the plug-in versions used, the tagging results, the
 * region features, any additional regions and the analysis status. The public constructor unpacks
 * an UnregisteredImage and forwards to the private QOR_PLAIN_DATA constructor, whose rows fix the
 * parameter order.
 */
#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"
#include "qor/tessiv/engine/utility/AnalysisStatus.hpp"

namespace qor::tessiv::engine::database::operations {

// Registers a new photo with everything its analysis produced.
class AddImageOperation : public DatabaseOperation {
 public:
  // customId is stored as 0 when image.hasCustomId() is false, so readers must check hasCustomId
  // rather than compare with 0; for example, a photo without a custom id yields (uri, 0, false).
  AddImageOperation(UnregisteredImage const& image,
                    std::vector<unsigned char> const& encodedThumbnail,
                    PluginVersionList const& plugins, TaggingResultMap const& taggingResultMap,
                    RegionFeaturesMap const& regionFeaturesMap,
                    std::vector<RegionInfo> const& additionalRegions,
                    utility::AnalysisStatus const& analysisStatus)
      : AddImageOperation(image.fileUri(), image.hasCustomId() ? image.customId() : 0,
                          image.hasCustomId(), encodedThumbnail, plugins, taggingResultMap,
                          regionFeaturesMap, additionalRegions, analysisStatus) {}

  // Lets the composer select this operation's statements by its tag.
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, AddImageOperation,
    (in, std::string,                fileUri)
    // 0 when the photo has none.
    (in, unsigned long long,         customId)
    (in, bool,                       hasCustomId)
    (in, std::vector<unsigned char>, encodedThumbnail)
    (in, PluginVersionList,          plugins)
    (in, TaggingResultMap,           taggingResultMap)
    (in, RegionFeaturesMap,          regionFeaturesMap)
    (in, std::vector<RegionInfo>,    additionalRegions)
    (in, utility::AnalysisStatus,    analysisStatus))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
