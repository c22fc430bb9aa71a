#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Stores one code of a (photo, region).
class AddBitcodeOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddBitcodeOperation,
    (in, std::string,        bitcodeMapperName)
    (in, unsigned long long, regionId)
    (in, std::vector<char>,  bitcodeData)
    (in, unsigned long long, imageId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
