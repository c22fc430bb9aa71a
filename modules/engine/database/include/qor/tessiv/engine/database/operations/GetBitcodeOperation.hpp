#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// One stored code of a photo region, the photo named by file URI.
class GetBitcodeOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetBitcodeOperation,
    (in, std::string,        bitcodeMapperName)
    (in, std::string,        fileUri)
    (in, unsigned long long, regionId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
