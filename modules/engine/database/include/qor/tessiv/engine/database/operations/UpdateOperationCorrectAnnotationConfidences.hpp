#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 16: rescales the stored confidences, the two named taggers apart from the
// others.
class UpdateOperationCorrectAnnotationConfidences : public DatabaseOperation {
 public:
  UpdateOperationCorrectAnnotationConfidences(std::string const& customTaggerName,
                                              std::string const& pictureTraitTaggerName)
      : customTaggerName_(customTaggerName), pictureTraitTaggerName_(pictureTraitTaggerName) {}

  DEFINE_VISITABLE()

  std::string const& customTaggerName() const { return customTaggerName_; }
  std::string const& pictureTraitTaggerName() const { return pictureTraitTaggerName_; }

 private:
  std::string customTaggerName_;
  std::string pictureTraitTaggerName_;
};

}  // namespace qor::tessiv::engine::database::operations
