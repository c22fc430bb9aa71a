#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Whether a photo with that file URI or custom id is registered.
class CheckImageExistenceOperation : public DatabaseOperation {
 public:
  explicit CheckImageExistenceOperation(std::string const& fileUri)
      : CheckImageExistenceOperation(fileUri, 0, false) {}
  explicit CheckImageExistenceOperation(unsigned long long const& customId)
      : CheckImageExistenceOperation(std::string(), customId, true) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, CheckImageExistenceOperation,
    (in, std::string,        fileUri)
    (in, unsigned long long, customId)
    (in, bool,               hasCustomId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
