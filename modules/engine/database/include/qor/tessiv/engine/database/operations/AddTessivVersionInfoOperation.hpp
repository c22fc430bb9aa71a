#pragma once

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Appends the engine's version to the version history of the database.
class AddTessivVersionInfoOperation : public DatabaseOperation {
 public:
  AddTessivVersionInfoOperation(unsigned int tessivMajorVersion, unsigned int tessivMinorVersion)
      : tessivMajorVersion_(tessivMajorVersion), tessivMinorVersion_(tessivMinorVersion) {}

  DEFINE_VISITABLE()

  unsigned int tessivMajorVersion() const { return tessivMajorVersion_; }
  unsigned int tessivMinorVersion() const { return tessivMinorVersion_; }

 private:
  unsigned int tessivMajorVersion_ = 0;
  unsigned int tessivMinorVersion_ = 0;
};

}  // namespace qor::tessiv::engine::database::operations
