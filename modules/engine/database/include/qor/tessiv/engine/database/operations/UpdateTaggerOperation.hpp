#pragma once

#include <set>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Moves a tagger's records from its old version to the new one, dropping
// relations to annotations the new version no longer knows.
class UpdateTaggerOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateTaggerOperation,
    (in, std::string,           taggerType)
    (in, int,                   majorVersion)
    (in, int,                   minorVersion)
    (in, std::set<std::string>, taggerKnownAnnotations)
    // The tagger's previous plug-in name; empty when unchanged.
    (in, std::string,           oldName))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
