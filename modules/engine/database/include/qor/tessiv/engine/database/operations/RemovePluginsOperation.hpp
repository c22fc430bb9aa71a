#pragma once

#include <set>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Removes plug-ins with their tables, relations and records; the configured
// extractors and mappers stay. A mapper is named by a code table stem
// ("<mapper>_<feature>_C<C>Q<Q>") or by its plug-in name, which stands for
// each configured code table of that mapper.
class RemovePluginsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RemovePluginsOperation,
    (in, std::set<std::string>, featureTypes)
    (in, std::set<std::string>, bitcodeMapperTypes)
    (in, std::set<std::string>, recommendationTaggerTypes)
    (in, std::set<std::string>, configuredFeatureTypes)
    (in, std::set<std::string>, configuredBitcodeMapperTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
