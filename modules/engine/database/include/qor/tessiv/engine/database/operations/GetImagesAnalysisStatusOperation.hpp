#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The analysis status of every photo, or of one photo named by file URI or
// custom id.
class GetImagesAnalysisStatusOperation : public DatabaseOperation {
 public:
  GetImagesAnalysisStatusOperation() = default;
  explicit GetImagesAnalysisStatusOperation(std::string const& fileUri) : fileUri_(fileUri) {}
  explicit GetImagesAnalysisStatusOperation(unsigned long long const& customId)
      : customId_(customId), hasCustomId_(true) {}

  DEFINE_VISITABLE()

  std::string const& fileUri() const { return fileUri_; }
  unsigned long long customId() const { return customId_; }
  bool hasCustomId() const { return hasCustomId_; }
  // True when a file URI was given (an empty one asks for every photo).
  bool hasFileUri() const { return !fileUri_.empty(); }

 private:
  std::string fileUri_;
  unsigned long long customId_ = 0;
  bool hasCustomId_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
