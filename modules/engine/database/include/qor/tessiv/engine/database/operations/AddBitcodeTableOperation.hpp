#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Creates the code table of a hash mapper.
class AddBitcodeTableOperation : public DatabaseOperation {
 public:
  explicit AddBitcodeTableOperation(std::string const& bitcodeMapperType)
      : bitcodeMapperType_(bitcodeMapperType) {}

  DEFINE_VISITABLE()

  std::string const& bitcodeMapperType() const { return bitcodeMapperType_; }

 private:
  std::string bitcodeMapperType_;
};

}  // namespace qor::tessiv::engine::database::operations
