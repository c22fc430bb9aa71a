#pragma once

#include <string>

#include "qor/tessiv/engine/LocalizedRegisteredImage.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"

namespace qor::tessiv::engine {

// A registered photo with its tagging results (annotation, confidence,
// tagger) per region.
class RegisteredAnnotatedImageWithTaggerAndConfidence
    : public LocalizedRegisteredImage<TaggingResult> {
 public:
  using LocalizedTaggingResults = LocalizedValues;

  // One region holding one result. Note the argument order: tagger before
  // confidence, while TaggingResult keeps confidence before tagger.
  RegisteredAnnotatedImageWithTaggerAndConfidence(std::string const& fileUri,
                                                  unsigned long long regionId,
                                                  std::string const& annotation,
                                                  std::string const& tagger, float confidence)
      : LocalizedRegisteredImage(fileUri, regionId, TaggingResult(annotation, confidence, tagger)) {
  }
  RegisteredAnnotatedImageWithTaggerAndConfidence(std::string const& fileUri,
                                                  LocalizedTaggingResults const& results)
      : LocalizedRegisteredImage(fileUri, results) {}

  LocalizedTaggingResults const& localizedTaggingResults() const { return values(); }

  // Appends to the region's results, creating its entry when absent.
  void addTaggingResult(unsigned long long regionId, TaggingResult const& result) {
    append(regionId, result);
  }
};

}  // namespace qor::tessiv::engine
