#pragma once

// Result records of taggers: plain values, copied freely. The region index in
// each is the global index of the image region the result belongs to (1 is
// the whole image). Field order is shared with every plug-in library.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::algorithms::tagging {

/// One tag with its confidence.
struct AnnotationResult {
  AnnotationResult(std::string name, float confidence)
      : name(std::move(name)), confidence(confidence) {}

  std::string name;
  float confidence;
};

/// The tags of one region.
struct LocalizedAnnotationResult {
  LocalizedAnnotationResult(std::int32_t regionIndex, std::vector<AnnotationResult> annotations)
      : regionIndex(regionIndex), annotations(std::move(annotations)) {}

  std::int32_t regionIndex;
  std::vector<AnnotationResult> annotations;
};

/// What a tagger computed for one region on the way to its tags, which a
/// feature extractor can turn into a descriptor without running a network
/// again.
struct LocalizedIntermediateResult {
  LocalizedIntermediateResult(std::int32_t regionIndex, std::vector<float> values)
      : regionIndex(regionIndex), values(std::move(values)) {}

  std::int32_t regionIndex;
  std::vector<float> values;
};

/// The tags of a region together with the intermediate values they came from.
struct LocalizedIntermediateAnnotationResult {
  LocalizedIntermediateAnnotationResult(LocalizedAnnotationResult&& annotationResult,
                                        LocalizedIntermediateResult&& intermediateResult)
      : annotationResult(annotationResult), intermediateResult(intermediateResult) {}

  LocalizedAnnotationResult annotationResult;
  LocalizedIntermediateResult intermediateResult;
};

}  // namespace qor::algorithms::tagging
