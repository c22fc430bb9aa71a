#pragma once

#include <string>

namespace qor::tessiv::engine {

// One tag assigned by a tagger plug-in. Fields are read directly.
struct TaggingResult {
  TaggingResult(std::string const& annotation, float confidence, std::string const& tagger)
      : annotation(annotation), confidence(confidence), tagger(tagger) {}

  std::string annotation;
  float confidence;
  std::string tagger;  // name of the tagger plug-in
};

}  // namespace qor::tessiv::engine
