#pragma once

#include <set>
#include <string>
#include <vector>

#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Stores the results of a re-analysis of a registered photo.
class UpdateImageOperation : public DatabaseOperation {
 public:
  UpdateImageOperation(ImageBase const& image, std::vector<unsigned char> const& encodedThumbnail,
                       PluginVersionList const& plugins, TaggingResultMap const& taggingResultMap,
                       RegionFeaturesMap const& regionFeaturesMap,
                       RegionIdMap const& existingRegionsMap, RegionIdMap const& exchangeRegionsMap,
                       std::set<std::string> const& configuredTaggersAndFeatureExtractors,
                       std::set<std::string> const& taggersToRemove,
                       std::set<std::string> const& taggersToKeepAnnotations, bool fullUpdate,
                       std::vector<std::string> const& featureTypes,
                       std::vector<std::string> const& bitcodeMapperTypes)
      : image_(image),
        encodedThumbnail_(encodedThumbnail),
        plugins_(plugins),
        taggingResultMap_(taggingResultMap),
        regionFeaturesMap_(regionFeaturesMap),
        existingRegionsMap_(existingRegionsMap),
        exchangeRegionsMap_(exchangeRegionsMap),
        configuredTaggersAndFeatureExtractors_(configuredTaggersAndFeatureExtractors),
        taggersToRemove_(taggersToRemove),
        taggersToKeepAnnotations_(taggersToKeepAnnotations),
        fullUpdate_(fullUpdate),
        featureTypes_(featureTypes),
        bitcodeMapperTypes_(bitcodeMapperTypes) {}

  DEFINE_VISITABLE()

  ImageBase const& image() const { return image_; }
  std::vector<unsigned char> const& encodedThumbnail() const { return encodedThumbnail_; }
  PluginVersionList const& plugins() const { return plugins_; }
  TaggingResultMap const& taggingResultMap() const { return taggingResultMap_; }
  RegionFeaturesMap const& regionFeaturesMap() const { return regionFeaturesMap_; }
  // Region key -> id of a stored region.
  RegionIdMap const& existingRegionsMap() const { return existingRegionsMap_; }
  // Region key -> id of a stored region to be replaced.
  RegionIdMap const& exchangeRegionsMap() const { return exchangeRegionsMap_; }
  std::set<std::string> const& configuredTaggersAndFeatureExtractors() const {
    return configuredTaggersAndFeatureExtractors_;
  }
  std::set<std::string> const& taggersToRemove() const { return taggersToRemove_; }
  std::set<std::string> const& taggersToKeepAnnotations() const {
    return taggersToKeepAnnotations_;
  }
  bool fullUpdate() const { return fullUpdate_; }
  std::vector<std::string> const& featureTypes() const { return featureTypes_; }
  std::vector<std::string> const& bitcodeMapperTypes() const { return bitcodeMapperTypes_; }

 private:
  ImageBase image_;
  std::vector<unsigned char> encodedThumbnail_;
  PluginVersionList plugins_;
  TaggingResultMap taggingResultMap_;
  RegionFeaturesMap regionFeaturesMap_;
  RegionIdMap existingRegionsMap_;
  RegionIdMap exchangeRegionsMap_;
  std::set<std::string> configuredTaggersAndFeatureExtractors_;
  std::set<std::string> taggersToRemove_;
  std::set<std::string> taggersToKeepAnnotations_;
  bool fullUpdate_ = false;
  std::vector<std::string> featureTypes_;
  std::vector<std::string> bitcodeMapperTypes_;
};

}  // namespace qor::tessiv::engine::database::operations
