#pragma once

// The tagger plug-in interface (loaded from "taggingPlugins"). Virtual
// operations and fields keep their order: every plug-in library shares it.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "qor/algorithms/Module.hpp"
#include "qor/algorithms/fe/Descriptor.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/algorithms/tagging/TaggingResults.hpp"

namespace qor::algorithms::tagging {

/// Assigns annotations with confidences to the regions of an image. The
/// working operations are const and may run for several images at once;
/// an implementation keeps per-call state on the stack. An image the tagger
/// cannot handle is refused with AlgorithmsException status 100, which makes
/// the engine skip the tagger for that image.
class Tagger : public Module {
 public:
  Tagger(const std::string& name, const std::int32_t& majorVersion,
         const std::int32_t& minorVersion);
  ~Tagger() override;

  /// Every tagger reads its own parameters (the segmenters it works on).
  void setPluginParameters(const PluginParameters& pluginParameters) override = 0;

  /// The tags of the regions the tagger works on.
  virtual std::vector<LocalizedAnnotationResult> annotate(
      misc::ImageWrapper& imageWrapper) const = 0;

  /// Tags from descriptors a feature extractor computed; throws
  /// std::runtime_error ("Function not implemented ...") unless overridden.
  virtual std::vector<LocalizedAnnotationResult> annotate(
      const std::vector<fe::LocalizedDescriptorResult<float>>& descriptors,
      misc::ImageWrapper& imageWrapper) const;

  /// Tags together with their intermediate values; throws
  /// std::runtime_error ("Function not implemented ...") unless overridden.
  virtual std::vector<LocalizedIntermediateAnnotationResult> annotateIntermediate(
      misc::ImageWrapper& imageWrapper) const;

  /// Every annotation the tagger can assign.
  virtual std::set<std::string> getAnnotations() const = 0;

  /// The segmenters whose regions the tagger works on, as its parameters
  /// named them; the engine runs them (or places their stored regions) before
  /// the tagger. Not virtual: the layout shared with the plug-ins stays.
  const std::vector<std::string>& getSegmenterNames() const { return segmenterNames_; }

 protected:
  /// Set by each tagger's constructor; not read by the framework.
  std::int32_t taggerKind_ = 0;
  /// Names of the segmenters whose regions the tagger works on, filled from
  /// the tagger's parameters.
  std::vector<std::string> segmenterNames_;
};

}  // namespace qor::algorithms::tagging
