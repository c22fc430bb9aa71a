#pragma once

#include <utility>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Brings the stored file URIs to their canonical spelling in one
// transaction: removes the photos folded into another photo of the same
// file, hands their custom ids on, then stores every other photo stored
// under another spelling under its canonical one, except the kept photos. A
// photo whose canonical spelling is still taken keeps its spelling. The
// error list is brought to the canonical spelling as a whole: an entry whose
// canonical spelling another entry holds already is dropped.
class RespellFileUrisOperation : public DatabaseOperation {
 public:
  // (image id, custom id)
  using ImageCustomIds = std::vector<std::pair<unsigned long long, unsigned long long>>;

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RespellFileUrisOperation,
    (in, std::vector<unsigned long long>, removedImageIds)
    (in, ImageCustomIds,                  customIds)
    (in, std::vector<unsigned long long>, keptImageIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
