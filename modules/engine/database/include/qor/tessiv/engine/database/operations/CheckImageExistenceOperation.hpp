#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Whether a photo with that file URI or custom id is registered.
class CheckImageExistenceOperation : public DatabaseOperation {
 public:
  explicit CheckImageExistenceOperation(std::string const& fileUri) : fileUri_(fileUri) {}
  explicit CheckImageExistenceOperation(unsigned long long const& customId)
      : customId_(customId), hasCustomId_(true) {}

  DEFINE_VISITABLE()

  std::string const& fileUri() const { return fileUri_; }
  unsigned long long customId() const { return customId_; }
  bool hasCustomId() const { return hasCustomId_; }

 private:
  std::string fileUri_;
  unsigned long long customId_ = 0;
  bool hasCustomId_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
