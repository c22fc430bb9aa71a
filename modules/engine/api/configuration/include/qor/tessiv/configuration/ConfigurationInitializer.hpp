#pragma once

#include "qor/tessiv/configuration/ApiInitializer.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"

namespace qor::tessiv::utility {

// The one way a settings record reaches the engine: one instance per kind of
// source. Each empties the configuration (Configuration::create() and
// reset()), checks the record in a fixed order into a staging copy and, when
// every check has passed, installs the copy as its last step; the first
// failed check ends it and leaves the configuration initialising, so every
// accessor keeps failing until a later run succeeds. No lock of its own:
// initialisations run one at a time under the engine API's exclusive lock;
// readers on other threads see the in-initialisation error or a whole record.
template <class Source>
class ConfigurationInitializer;

template <>
class ConfigurationInitializer<api::ApiInitializer> {
 public:
  // Checks and transfers `settings`; returns the configuration.
  // Throws TessivException 100 with the failed check's text; lets through
  // unchanged the network step's std::runtime_error texts beginning
  // "ConfigurationInitializer - ", the std::invalid_argument and
  // std::out_of_range errors of its integer reading (as std::stoi) and of
  // the engine names (inferenceEngineFromString), and the file system's
  // errors other than "not found" (std::filesystem::filesystem_error).
  Configuration& operator()(api::ApiInitializer const& settings) const;
};

}  // namespace qor::tessiv::utility
