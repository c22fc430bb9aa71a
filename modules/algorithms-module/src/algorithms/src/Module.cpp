/*
 * Base behaviour for plug-in modules, which keep a name and a version. By default, parameters with
 * no entry under the module's name are ignored, an entry present throws "not implemented",
 * setNeuralNetFactory always throws, and loadResources does nothing.
 */
#include "qor/algorithms/Module.hpp"

#include <stdexcept>

#include "ModuleTexts.hpp"

namespace qor::algorithms {

Module::Module(const std::string& name, const std::int32_t& majorVersion,
               const std::int32_t& minorVersion)
    : name_(name), majorVersion_(majorVersion), minorVersion_(minorVersion) {}

Module::~Module() = default;

void Module::setPluginParameters(const PluginParameters& pluginParameters) {
  // A module without its own entry needs no override, so the call succeeds silently.
  if (pluginParameters.find(name_) == pluginParameters.end()) {
    return;
  }
  // The signatures are whole literals: their data() ends in a NUL.
  throw std::runtime_error(notImplementedText(texts::kSetPluginParametersSignature.data()));
}

void Module::setNeuralNetFactory(misc::NeuralNetFactory* /*neuralNetFactory*/) {
  throw std::runtime_error(notImplementedText(texts::kSetNeuralNetFactorySignature.data()));
}

void Module::loadResources() {}

std::string Module::notImplementedText(const char* signature) const {
  return texts::notImplemented(name_, signature);
}

}  // namespace qor::algorithms
