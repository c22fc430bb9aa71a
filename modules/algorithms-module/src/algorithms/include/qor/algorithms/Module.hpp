#pragma once

// The base of every analysis plug-in object. The engine library and every
// plug-in library compile this class from this one header with one set of
// flags: objects cross the library boundary in both directions, so the order
// of the virtual operations and of the fields must never change.

#include <cstdint>
#include <string>

#include "qor/algorithms/PluginParameters.hpp"

namespace qor::algorithms {

namespace misc {
class NeuralNetFactory;
}

/// Name, version and (for plug-ins that run networks) the neural-net factory
/// of a plug-in. The engine calls, in this order: setNeuralNetFactory (only
/// for plug-ins that are assigned networks), setPluginParameters,
/// loadResources, then the working operations of the derived interface. The
/// first three run while no working operation runs.
class Module {
 public:
  Module(const std::string& name, const std::int32_t& majorVersion,
         const std::int32_t& minorVersion);
  virtual ~Module();

  /// Does nothing when `pluginParameters` has no entry under this module's
  /// name; throws std::runtime_error ("Function not implemented ...") when it
  /// has one, even an empty one: a plug-in that is configured must read it.
  virtual void setPluginParameters(const PluginParameters& pluginParameters);

  /// Always throws std::runtime_error ("Function not implemented ..."); a
  /// plug-in that runs networks overrides it and keeps the pointer, which the
  /// engine owns.
  virtual void setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory);

  /// Called once after the configured networks exist; does nothing here.
  virtual void loadResources();

  std::string getName() const { return name_; }
  const std::int32_t& getMajorVersion() const { return majorVersion_; }
  const std::int32_t& getMinorVersion() const { return minorVersion_; }

 protected:
  /// The text of the std::runtime_error thrown by an operation that a plug-in
  /// did not override: "\n\tFunction not implemented for <name> : \t" +
  /// `signature`.
  std::string notImplementedText(const char* signature) const;

  std::string name_;
  std::int32_t majorVersion_;
  std::int32_t minorVersion_;
  misc::NeuralNetFactory* neuralNetFactory_ = nullptr;
};

}  // namespace qor::algorithms
