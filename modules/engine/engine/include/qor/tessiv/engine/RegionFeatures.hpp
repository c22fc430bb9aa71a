#pragma once

#include <deque>
#include <string>
#include <utility>

#include "qor/tessiv/engine/FeatureResult.hpp"
#include "qor/tessiv/engine/RegionInfo.hpp"

namespace qor::tessiv::engine {

// A region of a photo with the descriptors and codes computed for it, grown
// by appending while the photo is analysed. Appending never moves results
// already stored.
class RegionFeatures : public RegionInfo {
 public:
  // Both result queues start empty.
  RegionFeatures(std::string segmenterType, unsigned int regionType, int localIndex,
                 std::string const& regionData)
      : RegionInfo(std::move(segmenterType), regionType, localIndex, regionData) {}

  std::deque<FeatureResult> const& featureResults() const { return featureResults_; }
  std::deque<BitcodeFeatureResult> const& bitcodeFeatureResults() const {
    return bitcodeFeatureResults_;
  }

  void addFeatureResult(FeatureResult const& result) { featureResults_.push_back(result); }
  void addBitcodeFeatureResult(BitcodeFeatureResult const& result) {
    bitcodeFeatureResults_.push_back(result);
  }

 private:
  std::deque<FeatureResult> featureResults_;
  std::deque<BitcodeFeatureResult> bitcodeFeatureResults_;
};

}  // namespace qor::tessiv::engine
