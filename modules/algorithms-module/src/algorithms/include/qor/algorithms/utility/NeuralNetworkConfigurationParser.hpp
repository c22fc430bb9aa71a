#pragma once

#include <map>
#include <string>

#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"

// libxml2's node type, declared here so that users need not see libxml2.
struct _xmlNode;
using xmlNode = _xmlNode;

namespace qor::algorithms::utility {

/// Reads the `neural_net` elements of the engine's XML configuration.
class NeuralNetworkConfigurationParser {
 public:
  /// `node` is the first network element; it and each following sibling
  /// describe one network (siblings named "comment" are skipped). Returns the
  /// networks keyed by `neural_net_name`. Checks required fields, number
  /// ranges, enumeration words and that the named files exist; relies on no
  /// schema. On return `node` is null when every sibling was read, or points
  /// at the element that holds no child but comments (the parse stops there
  /// and returns what it read before).
  ///
  /// Throws std::runtime_error "NeuralNetworkConfigurationParser - ..." at
  /// the first error; errors of the number conversion (std::stoi) and of the
  /// file system pass unchanged. Keeps no state; safe from any thread that
  /// owns the document.
  static std::map<std::string, misc::NeuralNetworkParameters> parseNeuralNetworkParameters(
      xmlNode*& node);
};

}  // namespace qor::algorithms::utility
