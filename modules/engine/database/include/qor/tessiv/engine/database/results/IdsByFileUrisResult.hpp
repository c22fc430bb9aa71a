#pragma once

#include <map>
#include <string>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// Ids (image ids or custom ids) keyed by file URI.
class IdsByFileUrisResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // Inserts the pair only when the file URI is not yet a key: the first id
  // given for a file URI stays.
  void addId(std::string const& fileUri, unsigned long long const& id) {
    ids_.emplace(fileUri, id);
  }
  std::map<std::string, unsigned long long> const& ids() const { return ids_; }

 private:
  std::map<std::string, unsigned long long> ids_;
};

}  // namespace qor::tessiv::engine::database::operations
