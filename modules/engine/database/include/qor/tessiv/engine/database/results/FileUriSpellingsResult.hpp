#pragma once

#include <optional>
#include <string>

#include "qor/tessiv/engine/database/results/VectorDatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// A photo whose file is stored under more than one spelling of its file URI,
// or under another spelling than the canonical one.
struct FileUriSpelling {
  unsigned long long imageId = 0;
  // As stored.
  std::string fileUri;
  // The spelling it is looked up under (qor::independent::canonicalFileUri).
  std::string canonicalFileUri;
  std::optional<unsigned long long> customId;
  // Its analysis status is not 0.
  bool analysed = false;
  // The user added, confirmed or removed tags or removed face regions of it.
  bool edited = false;

  bool operator==(FileUriSpelling const&) const = default;
};

// Every photo stored under another spelling than its canonical one, with
// every photo already stored under that canonical spelling, ordered by the
// canonical spelling and then by image id.
class FileUriSpellingsResult : public VectorDatabaseOperationResult<FileUriSpelling> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations
