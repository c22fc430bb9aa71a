#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The annotations of a tagger (of every tagger when tagger is empty), with
// their photo counts when doGetCount is true.
class GetKnownAnnotationsOperation : public DatabaseOperation {
 public:
  explicit GetKnownAnnotationsOperation(bool doGetCount)
      : GetKnownAnnotationsOperation(std::string(), doGetCount) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetKnownAnnotationsOperation,
    (in, std::string, tagger)
    (in, bool,        doGetCount))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
