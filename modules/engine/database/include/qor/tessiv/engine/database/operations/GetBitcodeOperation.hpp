#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// One stored code of a photo region, the photo named by file URI.
class GetBitcodeOperation : public DatabaseOperation {
 public:
  GetBitcodeOperation(std::string const& bitcodeMapperName, std::string const& fileUri,
                      unsigned long long const& regionId)
      : bitcodeMapperName_(bitcodeMapperName), fileUri_(fileUri), regionId_(regionId) {}

  DEFINE_VISITABLE()

  std::string const& bitcodeMapperName() const { return bitcodeMapperName_; }
  std::string const& fileUri() const { return fileUri_; }
  unsigned long long regionId() const { return regionId_; }

 private:
  std::string bitcodeMapperName_;
  std::string fileUri_;
  unsigned long long regionId_ = 0;
};

}  // namespace qor::tessiv::engine::database::operations
