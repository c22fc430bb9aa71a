#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Creates the code table of a hash mapper.
class AddBitcodeTableOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddBitcodeTableOperation,
    (in, std::string, bitcodeMapperType))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
