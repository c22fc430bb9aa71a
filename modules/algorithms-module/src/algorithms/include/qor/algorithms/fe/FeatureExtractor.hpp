#pragma once

// The feature-extractor plug-in interface (loaded from "featurePlugins").
// Virtual operations and fields keep their order: every plug-in library
// shares it.

#include <cstddef>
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

  /// Float values per descriptor, its size in bytes (4 per value) and the
  /// kind each extractor's constructor sets (0 scene embedding, 1 colour
  /// histogram, 4 the face extractors); the engine does not read the kind.
  std::int32_t getDescriptorLength() const { return descriptorLength_; }
  std::int32_t getDescriptorSize() const { return descriptorSize_; }
  std::int32_t getDescriptorKind() const { return descriptorKind_; }
  /// The segmenters whose regions the extractor describes.
  const std::vector<std::string>& getSegmenterNames() const { return segmenterNames_; }

 protected:
  /// Sets the length and the size in bytes (four times the length).
  void setDescriptorLength(std::int32_t length) {
    descriptorLength_ = length;
    descriptorSize_ = 4 * length;
  }

  /// Three 32-bit values; they keep their place (16 bytes with the padding
  /// before the list) in the layout shared with the plug-ins.
  std::int32_t descriptorLength_ = 0;
  std::int32_t descriptorSize_ = 0;
  std::int32_t descriptorKind_ = 0;
  /// Names of the segmenters whose regions the extractor works on, filled
  /// from the extractor's parameters.
  std::vector<std::string> segmenterNames_;
};

/// One descriptor per intermediate result of exactly `length` values (a
/// positive length; its region index and a copy of the values), in order;
/// the others are passed over. What an extractor fed by a tagger's values
/// answers from them.
std::vector<LocalizedDescriptorResult<float>> descriptorsOfLength(
    const std::vector<tagging::LocalizedIntermediateResult>& intermediateResults,
    std::size_t length);

}  // namespace qor::algorithms::fe
