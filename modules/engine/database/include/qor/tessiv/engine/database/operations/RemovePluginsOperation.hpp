#pragma once

#include <set>
#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Removes plug-ins with their tables, relations and records; the configured
// extractors and mappers stay.
class RemovePluginsOperation : public DatabaseOperation {
 public:
  RemovePluginsOperation(std::set<std::string> const& featureTypes,
                         std::set<std::string> const& bitcodeMapperTypes,
                         std::set<std::string> const& recommendationTaggerTypes,
                         std::set<std::string> const& configuredFeatureTypes,
                         std::set<std::string> const& configuredBitcodeMapperTypes)
      : featureTypes_(featureTypes),
        bitcodeMapperTypes_(bitcodeMapperTypes),
        recommendationTaggerTypes_(recommendationTaggerTypes),
        configuredFeatureTypes_(configuredFeatureTypes),
        configuredBitcodeMapperTypes_(configuredBitcodeMapperTypes) {}

  DEFINE_VISITABLE()

  std::set<std::string> const& featureTypes() const { return featureTypes_; }
  std::set<std::string> const& bitcodeMapperTypes() const { return bitcodeMapperTypes_; }
  std::set<std::string> const& recommendationTaggerTypes() const {
    return recommendationTaggerTypes_;
  }
  std::set<std::string> const& configuredFeatureTypes() const { return configuredFeatureTypes_; }
  std::set<std::string> const& configuredBitcodeMapperTypes() const {
    return configuredBitcodeMapperTypes_;
  }

 private:
  std::set<std::string> featureTypes_;
  std::set<std::string> bitcodeMapperTypes_;
  std::set<std::string> recommendationTaggerTypes_;
  std::set<std::string> configuredFeatureTypes_;
  std::set<std::string> configuredBitcodeMapperTypes_;
};

}  // namespace qor::tessiv::engine::database::operations
