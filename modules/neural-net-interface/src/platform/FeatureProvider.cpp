/*
 * Keeps named feature values in a map and answers which names exist and what value each has. The
 * factory checks every entry first, so a built provider never holds an empty name or a null value.
 */
#include "qor/neural_net_interface/platform/FeatureProvider.hpp"

namespace qor::neural_net_interface::platform {

FeatureProvider::~FeatureProvider() = default;

DictionaryFeatureProvider::DictionaryFeatureProvider(
    std::map<std::string, std::shared_ptr<FeatureValue>> values)
    : values_(std::move(values)) {}

// Stops at the first bad entry in key order, sets `error` and returns null. An empty dictionary is
// accepted.
std::shared_ptr<DictionaryFeatureProvider> DictionaryFeatureProvider::initWithDictionary(
    std::map<std::string, std::shared_ptr<FeatureValue>> dictionary, std::optional<Error>& error) {
  for (const auto& [name, value] : dictionary) {
    if (name.empty()) {
      error = Error{"a feature name must not be empty"};
      return nullptr;
    }
    if (!value) {
      error = Error{"the feature " + name + " has no value"};
      return nullptr;
    }
  }
  return std::shared_ptr<DictionaryFeatureProvider>(
      new DictionaryFeatureProvider(std::move(dictionary)));
}

std::set<std::string> DictionaryFeatureProvider::featureNames() const {
  std::set<std::string> names;
  for (const auto& entry : values_) {
    names.insert(entry.first);
  }
  return names;
}

std::shared_ptr<FeatureValue> DictionaryFeatureProvider::featureValueForName(
    const std::string& name) const {
  const auto found = values_.find(name);
  // An unknown name gives null rather than throwing, so callers must check the result.
  return found == values_.end() ? nullptr : found->second;
}

}  // namespace qor::neural_net_interface::platform
