#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// The bytes of one stored code.
class BitcodeResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, BitcodeResult,
    // The setter replaces the bytes with a copy (passing bitcodeData() itself
    // is harmless).
    (set, std::vector<char>, bitcodeData, setBitcodeData))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
