#pragma once

#include <vector>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// The bytes of one stored code.
class BitcodeResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // Replaces the bytes with a copy (passing bitcodeData() itself is harmless).
  void setBitcodeData(std::vector<char> const& bitcodeData) { bitcodeData_ = bitcodeData; }
  std::vector<char> const& bitcodeData() const { return bitcodeData_; }

 private:
  std::vector<char> bitcodeData_;
};

}  // namespace qor::tessiv::engine::database::operations
