#pragma once

#include <string>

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

// The whole configuration from an XML file, validated against the schema
// compiled into the library (schemas/configuration.xsd: root <config>, every
// element in the namespace "urn:qor:tessiv:configuration"). Nothing in the
// engine calls it; it is offered to programs that keep their settings in a
// file. Besides what a settings record carries, the file sets the server's
// ports and socket file and the database folder; it cannot name text
// encoders, so none is configured, and the re-sort limits (when the file
// leaves them out), lazyResourceCreation and nThreadsInitialization keep the
// values they had.
template <>
class ConfigurationInitializer<std::string> {
 public:
  // Reads, validates and transfers the file at `path`; returns the
  // configuration. Throws TessivException 100: "ConfigurationInitializer:
  // Unable to open file <path>.\n" (not read or not XML) and "...: File
  // <path> does not validate.\n" (libxml2 writes the details to its default
  // error output), both leaving the configuration as it was; after the
  // document has validated, the text of the first failed check across
  // sections. Lets through unchanged std::out_of_range "strtou" (a number
  // above 4294967295), the network parser's std::runtime_error texts
  // beginning "NeuralNetworkConfigurationParser - " with their number and
  // file-system errors, and the file system's errors other than "not found".
  // A failure after validation leaves the configuration initialising.
  Configuration& operator()(std::string const& path) const;
};

}  // namespace qor::tessiv::utility
