#pragma once

#include <map>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// File URIs keyed by id (image id or custom id).
class FileUrisByIdsResult : public DatabaseOperationResult {
 public:
  // id -> file URI
  using FileUris = std::map<unsigned long long, std::string>;

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, FileUrisByIdsResult,
    // The adder inserts the pair only when the id is not yet a key: the first
    // file URI given for an id stays.
    (insert, FileUris, fileUris, addFileUri))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
