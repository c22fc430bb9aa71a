#pragma once

#include <string>
#include <vector>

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
  AddImageOperation(UnregisteredImage const& image,
                    std::vector<unsigned char> const& encodedThumbnail,
                    PluginVersionList const& plugins, TaggingResultMap const& taggingResultMap,
                    RegionFeaturesMap const& regionFeaturesMap,
                    std::vector<RegionInfo> const& additionalRegions,
                    utility::AnalysisStatus const& analysisStatus)
      : fileUri_(image.fileUri()),
        customId_(image.hasCustomId() ? image.customId() : 0),
        hasCustomId_(image.hasCustomId()),
        encodedThumbnail_(encodedThumbnail),
        plugins_(plugins),
        taggingResultMap_(taggingResultMap),
        regionFeaturesMap_(regionFeaturesMap),
        additionalRegions_(additionalRegions),
        analysisStatus_(analysisStatus) {}

  DEFINE_VISITABLE()

  std::string const& fileUri() const { return fileUri_; }
  unsigned long long customId() const { return customId_; }
  bool hasCustomId() const { return hasCustomId_; }
  std::vector<unsigned char> const& encodedThumbnail() const { return encodedThumbnail_; }
  PluginVersionList const& plugins() const { return plugins_; }
  TaggingResultMap const& taggingResultMap() const { return taggingResultMap_; }
  RegionFeaturesMap const& regionFeaturesMap() const { return regionFeaturesMap_; }
  std::vector<RegionInfo> const& additionalRegions() const { return additionalRegions_; }
  utility::AnalysisStatus analysisStatus() const { return analysisStatus_; }

 private:
  std::string fileUri_;
  unsigned long long customId_ = 0;
  bool hasCustomId_ = false;
  std::vector<unsigned char> encodedThumbnail_;
  PluginVersionList plugins_;
  TaggingResultMap taggingResultMap_;
  RegionFeaturesMap regionFeaturesMap_;
  std::vector<RegionInfo> additionalRegions_;
  utility::AnalysisStatus analysisStatus_{};
};

}  // namespace qor::tessiv::engine::database::operations
