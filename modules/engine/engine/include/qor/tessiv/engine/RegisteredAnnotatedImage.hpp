#pragma once

#include <string>

#include "qor/tessiv/engine/LocalizedRegisteredImage.hpp"

namespace qor::tessiv::engine {

// A registered photo with the annotation names found per region.
class RegisteredAnnotatedImage : public LocalizedRegisteredImage<std::string> {
 public:
  using LocalizedAnnotations = LocalizedValues;

  // One region holding one annotation.
  RegisteredAnnotatedImage(std::string const& fileUri, unsigned long long regionId,
                           std::string const& annotation)
      : LocalizedRegisteredImage(fileUri, regionId, annotation) {}
  RegisteredAnnotatedImage(std::string const& fileUri,
                           LocalizedAnnotations const& localizedAnnotations)
      : LocalizedRegisteredImage(fileUri, localizedAnnotations) {}

  LocalizedAnnotations const& localizedAnnotations() const { return values(); }

  // Appends to the region's names (a name added twice is stored twice).
  void addAnnotation(unsigned long long regionId, std::string const& annotation) {
    append(regionId, annotation);
  }
};

}  // namespace qor::tessiv::engine
