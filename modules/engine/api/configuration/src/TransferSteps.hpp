#pragma once

// Pieces of the settings transfer shared by its steps.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "InitializerTexts.hpp"
#include "qor/tessiv/configuration/ApiInitializer.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::utility::transfer {

// TessivException 100 with `text`.
[[noreturn]] inline void fail(std::string_view text) {
  throw error_handling::TessivException(error_handling::StatusCodes::INVALID_ARGUMENT,
                                        std::string(text));
}

// Whether `path` names an existing entry of any kind; a file-system error
// other than "not found" throws std::filesystem::filesystem_error.
inline bool exists(std::string const& path) { return std::filesystem::exists(path); }

// Whether `names` holds `name`, compared byte by byte.
inline bool declared(std::string const& name, Configuration::Names const& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether `name` is declared in one of the plug-in lists of `staging`.
inline bool declaredPlugin(std::string const& name, Configuration::Settings const& staging) {
  return declared(name, staging.segmenters) || declared(name, staging.featureTypes) ||
         declared(name, staging.textEncoderTypes) || declared(name, staging.automatedTaggers) ||
         declared(name, staging.recommendationTaggers);
}

// The two checks that keep a tagger and a feature type from being joined in
// both directions, before `tagger` may consume `feature`: `feature` has no
// taggers of its own, and no feature type feeds `tagger`.
inline void requireFeatureWithoutTaggers(std::string const& feature,
                                         Configuration::Settings const& staging) {
  if (staging.featureTaggerAssignments.contains(feature)) {
    fail(texts::twoWayFeature(feature));
  }
}
inline void requireTaggerWithoutFeatures(std::string const& tagger,
                                         Configuration::Settings const& staging) {
  for (auto const& [feature, taggers] : staging.featureTaggerAssignments) {
    if (taggers.contains(tagger)) fail(texts::twoWayTagger(tagger));
  }
}

// Step 17: the network parameters, assignments and tasks, into `staging`,
// whose plug-in lists are already filled.
void transferNeuralNetSettings(api::ApiInitializer const& settings,
                               Configuration::Settings& staging);

}  // namespace qor::tessiv::utility::transfer
