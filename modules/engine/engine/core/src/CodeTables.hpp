#pragma once

// The name of the table that holds a feature type's codes, for the handler
// that creates and fills it and the session that searches it.

#include <string>

#include "qor/tessiv/configuration/Configuration.hpp"

namespace qor::tessiv::engine {

// "<mapper>_<feature>_C<C>Q<Q>" for the feature type's mapper assignment.
inline std::string codeTableName(
    std::string const& featureType,
    utility::Configuration::BitcodeMapperAssignments::mapped_type const& assignment) {
  auto const& [mapper, measure, c, q] = assignment;
  return mapper + "_" + featureType + "_C" + std::to_string(c) + "Q" + std::to_string(q);
}

// The code table stem of a feature type with a mapper assignment in the
// configuration in force: "<mapper>_<feature>_C<C>Q<Q>". std::out_of_range
// without an assignment.
inline std::string bitcodeTableName(std::string const& featureType) {
  return codeTableName(
      featureType, utility::Configuration::instance().bitcodeMapperAssignments().at(featureType));
}

}  // namespace qor::tessiv::engine
