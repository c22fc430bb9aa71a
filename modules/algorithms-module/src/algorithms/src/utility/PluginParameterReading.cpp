/*
 * Small lookups over plugin parameter maps, each turning a missing or unusable value into a
 * runtime_error whose message begins with the caller's name.
 */
#include "qor/algorithms/utility/PluginParameterReading.hpp"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qor::algorithms::utility {

// The returned reference points into the map, so it stays valid only as long as that map entry
// does.
OwnParameters const& ownParameters(PluginParameters const& parameters,
                                   std::string const& pluginName, std::string const& owner) {
  auto const entry = parameters.find(pluginName);
  if (entry == parameters.end()) {
    throw std::runtime_error(owner + ": Required plugin parameters not found!");
  }
  return entry->second;
}

// An absent key and an empty value give the same empty result.
std::string parameterOrEmpty(OwnParameters const& parameters, std::string const& key) {
  auto const value = parameters.find(key);
  return value == parameters.end() ? std::string() : value->second;
}

namespace {

// The value of `key`; "<owner>: Empty <what> in parameter <key>" when it is
// empty or absent.
std::string _nonEmpty(OwnParameters const& parameters, std::string const& key,
                      std::string const& owner, char const* what) {
  std::string value = parameterOrEmpty(parameters, key);
  if (value.empty()) {
    throw std::runtime_error(owner + ": Empty " + what + " in parameter " + key);
  }
  return value;
}

}  // namespace

std::string segmenterNameParameter(OwnParameters const& parameters, std::string const& key,
                                   std::string const& owner) {
  return _nonEmpty(parameters, key, owner, "segmenter name");
}

std::string fileNameParameter(OwnParameters const& parameters, std::string const& key,
                              std::string const& owner) {
  return _nonEmpty(parameters, key, owner, "filename");
}

// Unlike the non-empty readers, a key that is present with an empty value is accepted.
std::string requiredParameter(OwnParameters const& parameters, std::string const& key,
                              std::string const& owner) {
  auto const value = parameters.find(key);
  if (value == parameters.end()) {
    throw std::runtime_error(owner + ": Required plugin parameter " + key + " could not be found!");
  }
  return value->second;
}

std::string existingFileParameter(OwnParameters const& parameters, std::string const& key,
                                  std::string const& owner) {
  // Run first only for its check, so an absent key reports "could not be found" rather than an
  // empty filename.
  requiredParameter(parameters, key, owner);
  std::string path = fileNameParameter(parameters, key, owner);
  std::error_code error;
  // An error while checking counts as not existing, so a path whose existence cannot be determined
  // is refused too.
  if (!std::filesystem::exists(path, error) || error) {
    throw std::runtime_error(owner + ": File does not exists " + path);
  }
  return path;
}

misc::ImageWrapper::RegionPointer singleRegion(misc::ImageWrapper const& imageWrapper,
                                               std::string const& segmenter,
                                               std::string const& errorPrefix) {
  auto regions = imageWrapper.getImageRegions(segmenter);
  // Zero regions and more than one are refused alike, with the segmenter name appended to the
  // prefix.
  if (regions.size() != 1) {
    throw std::runtime_error(errorPrefix + segmenter);
  }
  return regions.front();
}

misc::NeuralNetFactory& requiredFactory(misc::NeuralNetFactory* factory, std::string const& owner) {
  if (factory == nullptr) {
    throw std::runtime_error(owner + ": setNeuralNetFactory() has to be called first!");
  }
  return *factory;
}

}  // namespace qor::algorithms::utility
