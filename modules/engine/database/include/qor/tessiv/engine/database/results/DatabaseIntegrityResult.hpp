#pragma once

#include <deque>
#include <string>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// The messages of an integrity check that report a fault.
class DatabaseIntegrityResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // Appends at the back without any check: duplicates stay, in call order.
  void addIntegrityError(std::string const& error) { integrityErrors_.push_back(error); }
  std::deque<std::string> const& integrityErrors() const { return integrityErrors_; }

 private:
  std::deque<std::string> integrityErrors_;
};

}  // namespace qor::tessiv::engine::database::operations
