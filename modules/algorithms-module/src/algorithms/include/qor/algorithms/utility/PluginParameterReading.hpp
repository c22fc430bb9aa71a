#pragma once

// Reading a plug-in's own entry of the plug-in parameters, with the refusals
// every analysis plug-in words alike: each text begins with `owner`, the
// plug-in's class name. Pure functions; every failure is a
// std::runtime_error and changes nothing.

#include <string>
#include <unordered_map>
#include <vector>

#include "qor/algorithms/PluginParameters.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"

namespace qor::algorithms::misc {
class NeuralNetFactory;
}

namespace qor::algorithms::utility {

using OwnParameters = std::unordered_map<std::string, std::string>;

/// The entry under `pluginName`; "<owner>: Required plugin parameters not
/// found!" when there is none.
OwnParameters const& ownParameters(PluginParameters const& parameters,
                                   std::string const& pluginName, std::string const& owner);

/// The value of `key`, empty when the key is absent.
std::string parameterOrEmpty(OwnParameters const& parameters, std::string const& key);

/// The value of `key`; "<owner>: Empty segmenter name in parameter <key>"
/// when it is empty or absent.
std::string segmenterNameParameter(OwnParameters const& parameters, std::string const& key,
                                   std::string const& owner);

/// The value of `key`; "<owner>: Empty filename in parameter <key>" when it
/// is empty or absent.
std::string fileNameParameter(OwnParameters const& parameters, std::string const& key,
                              std::string const& owner);

/// The value of `key`, which may be empty; "<owner>: Required plugin
/// parameter <key> could not be found!" when the key is absent.
std::string requiredParameter(OwnParameters const& parameters, std::string const& key,
                              std::string const& owner);

/// The value of `key`, a path where something exists. Refused, in this
/// order: "<owner>: Required plugin parameter <key> could not be found!",
/// "<owner>: Empty filename in parameter <key>", "<owner>: File does not
/// exists <path>" (also when the path's status cannot be read).
std::string existingFileParameter(OwnParameters const& parameters, std::string const& key,
                                  std::string const& owner);

/// The factory the engine handed to a plug-in that runs networks;
/// "<owner>: setNeuralNetFactory() has to be called first!" when there is
/// none.
misc::NeuralNetFactory& requiredFactory(misc::NeuralNetFactory* factory, std::string const& owner);

/// The one region `segmenter` added to the image; `errorPrefix` followed by
/// the segmenter's name when it added none or several.
misc::ImageWrapper::RegionPointer singleRegion(misc::ImageWrapper const& imageWrapper,
                                               std::string const& segmenter,
                                               std::string const& errorPrefix);

}  // namespace qor::algorithms::utility
