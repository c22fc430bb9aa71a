#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The annotations of photos by custom id, of some taggers only when
// taggerTypes is not empty.
class GetAnnotationsByCustomIdsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetAnnotationsByCustomIdsOperation,
    (in, std::vector<unsigned long long>, customIds)
    (in, std::vector<std::string>,        taggerTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
