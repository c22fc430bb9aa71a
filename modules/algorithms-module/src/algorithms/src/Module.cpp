#include "qor/algorithms/Module.hpp"

#include <stdexcept>

#include "ModuleTexts.hpp"

namespace qor::algorithms {

Module::Module(const std::string& name, const std::int32_t& majorVersion,
               const std::int32_t& minorVersion)
    : name_(name), majorVersion_(majorVersion), minorVersion_(minorVersion) {}

Module::~Module() = default;

void Module::setPluginParameters(const PluginParameters& pluginParameters) {
  if (pluginParameters.find(name_) == pluginParameters.end()) {
    return;
  }
  throw std::runtime_error(notImplementedText(texts::SIGNATURE_SET_PLUGIN_PARAMETERS));
}

void Module::setNeuralNetFactory(misc::NeuralNetFactory* /*neuralNetFactory*/) {
  throw std::runtime_error(notImplementedText(texts::SIGNATURE_SET_NEURAL_NET_FACTORY));
}

void Module::loadResources() {}

std::string Module::notImplementedText(const char* signature) const {
  return std::string(texts::NOT_IMPLEMENTED_PREFIX) + name_ + texts::NOT_IMPLEMENTED_SEPARATOR +
         signature;
}

}  // namespace qor::algorithms
