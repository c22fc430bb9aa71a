#pragma once

// The feature-extractor plug-in interface (loaded from "featurePlugins").
// Virtual operations and fields keep their order: every plug-in library
// shares it.

#include <cstdint>
#include <string>
#include <vector>

#include "qor/algorithms/Module.hpp"
#include "qor/algorithms/fe/Descriptor.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/algorithms/tagging/TaggingResults.hpp"

namespace qor::algorithms::fe {

/// Computes one descriptor per region it works on. The working operations
/// are const and may run for several images at once. An image the extractor
/// cannot handle is refused with AlgorithmsException status 100.
class FeatureExtractor : public Module {
 public:
  FeatureExtractor(const std::string& name, const std::int32_t& majorVersion,
                   const std::int32_t& minorVersion);
  ~FeatureExtractor() override;

  /// Every extractor reads its own parameters (the segmenters it works on).
  void setPluginParameters(const PluginParameters& pluginParameters) override = 0;

  /// One descriptor per region the extractor works on.
  virtual std::vector<LocalizedDescriptorResult<float>> compute(
      misc::ImageWrapper& imageWrapper) const = 0;

  /// Descriptors from a tagger's intermediate values; throws
  /// std::runtime_error ("Function not implemented ...") unless overridden.
  virtual std::vector<LocalizedDescriptorResult<float>> continueIntermediate(
      const std::vector<tagging::LocalizedIntermediateResult>& intermediateResults) const;

 protected:
  /// Set by each extractor's constructor; not read by the framework. They
  /// keep their place (16 bytes) in the layout shared with the plug-ins.
  std::uint32_t descriptorSize_ = 0;
  std::int32_t descriptorKind_ = 0;
  double distanceScale_ = 0.0;
  /// Names of the segmenters whose regions the extractor works on, filled
  /// from the extractor's parameters.
  std::vector<std::string> segmenterNames_;
};

}  // namespace qor::algorithms::fe
