#pragma once

#include <deque>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Lists or counts the registered photos.
class GetImagesOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetImagesOperation,
    (in, bool,                           getCountOnly)
    // Photos picked at random; 0 for all.
    (in, unsigned int,                   quantity)
    (in, bool,                           withThumbnails)
    // Empty: no restriction.
    (in, std::deque<unsigned long long>, restrictionCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
