#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The photos stored under another spelling of their file URI than the
// canonical one ("FILE:///x", "file://localhost/x"), as earlier releases and
// other writers store them, and the photos stored under the canonical
// spelling they would take (FileUriSpellingsResult). Reads only the URIs
// that do not begin with "file:///", through the index on file_uri, so a
// library stored in the canonical spelling costs two short index probes.
class GetFileUriSpellingsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations
