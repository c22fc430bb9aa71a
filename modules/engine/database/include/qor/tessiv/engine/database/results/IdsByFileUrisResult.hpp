#pragma once

#include <map>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// Ids (image ids or custom ids) keyed by file URI.
class IdsByFileUrisResult : public DatabaseOperationResult {
 public:
  // file URI -> id
  using Ids = std::map<std::string, unsigned long long>;

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, IdsByFileUrisResult,
    // The adder inserts the pair only when the file URI is not yet a key: the
    // first id given for a file URI stays.
    (insert, Ids, ids, addId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
