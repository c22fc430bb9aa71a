#pragma once

#include <map>
#include <string>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// File URIs keyed by id (image id or custom id).
class FileUrisByIdsResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // Inserts the pair only when the id is not yet a key: the first file URI
  // given for an id stays.
  void addFileUri(unsigned long long const& id, std::string const& fileUri) {
    fileUris_.emplace(id, fileUri);
  }
  std::map<unsigned long long, std::string> const& fileUris() const { return fileUris_; }

 private:
  std::map<unsigned long long, std::string> fileUris_;
};

}  // namespace qor::tessiv::engine::database::operations
