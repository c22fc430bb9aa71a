#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Replaces one stored code and removes its row from the repair work list.
class RepairBitcodeOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RepairBitcodeOperation,
    (in,      unsigned long long, imageId)
    (in,      unsigned long long, regionId)
    // The extractor whose work-list row is done.
    (in_copy, std::string,        featureType)
    // The hash mapper whose code table receives the code.
    (in_copy, std::string,        bitcodeMapperTableName)
    (in_copy, std::vector<char>,  bitcodeData))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
