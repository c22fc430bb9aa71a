#pragma once

#include <string>
#include <vector>

namespace qor::tessiv::engine {

// One descriptor of a region: the feature extractor's name and its vector.
class FeatureResult {
 public:
  FeatureResult(std::string const& featureType, std::vector<float> const& featureData)
      : featureType_(featureType), featureData_(featureData) {}

  std::string const& featureType() const { return featureType_; }
  std::vector<float> const& featureData() const { return featureData_; }

 private:
  std::string featureType_;
  std::vector<float> featureData_;
};

// One compact code of a region: the hash mapper's name and the packed bytes.
class BitcodeFeatureResult {
 public:
  BitcodeFeatureResult(std::string const& bitcodeMapperName, std::vector<char> const& bitcodeData)
      : bitcodeMapperName_(bitcodeMapperName), bitcodeData_(bitcodeData) {}

  std::string const& bitcodeMapperName() const { return bitcodeMapperName_; }
  std::vector<char> const& bitcodeData() const { return bitcodeData_; }

 private:
  std::string bitcodeMapperName_;
  std::vector<char> bitcodeData_;
};

}  // namespace qor::tessiv::engine
