#pragma once

#include <string>

#include "qor/tessiv/configuration/FeatureThresholds.hpp"
#include "qor/tessiv/configuration/XmlSchema.hpp"

namespace qor::tessiv::utility {

// Reads a feature type's thresholds file: the file is validated against the
// schema compiled into the library (every element in its target namespace,
// declared as the default namespace on the root <thresholds>) and then read
// into a FeatureThresholds. Holds only the compiled schema, so one parser may
// validate and parse on any number of threads; a failed parse leaves nothing
// behind and the parser usable.
class XmlThresholdsParser {
 public:
  // Compiles the schema. Throws std::runtime_error
  // "XmlThresholdsParser::initializeSchema: bad allocation
  // xmlSchemaNewMemParserCtxt" or std::invalid_argument "Schema:\n...\nis not
  // valid".
  XmlThresholdsParser();

  // Returns when the file at `path` is a valid thresholds file, else throws
  // std::runtime_error "XmlThresholdsParser::parse: " followed by "file not
  // found: ", "file is empty: " (nothing but line feeds), "File could not be
  // read: " (not XML) or "File does not validate: ", each with the path in
  // double quotes (or "bad allocation xmlSchemaNewValidCtxt").
  void validate(std::string const& path) const;

  // Validates, then reads the file. Besides validate's errors: a
  // distance_limit without level gives boost::property_tree::ptree_bad_path
  // ("No such node (<xmlattr>.level)"), an unknown level or engine text
  // std::invalid_argument "unknown distance limit level: " or "unknown
  // inference engine: " with the text, a re-sort threshold that is not wholly
  // a number boost::property_tree::ptree_bad_data, a limit without a leading
  // number std::invalid_argument. Numbers are read in the classic locale.
  FeatureThresholds parse(std::string const& path) const;

 private:
  // The file's content as read, line breaks included.
  static std::string _read(std::string const& path);
  void _validate(std::string const& path, std::string const& content) const;

  XmlSchema schema_;
};

}  // namespace qor::tessiv::utility
