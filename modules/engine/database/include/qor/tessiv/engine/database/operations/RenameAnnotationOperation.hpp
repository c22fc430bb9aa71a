#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Gives an annotation a new text; when isCustom is true its hierarchical
// children (texts beginning with the old text and "|") follow it.
class RenameAnnotationOperation : public DatabaseOperation {
 public:
  RenameAnnotationOperation(std::string const& annotation, std::string const& newName,
                            bool isCustom)
      : annotation_(annotation), newName_(newName), isCustom_(isCustom) {}

  DEFINE_VISITABLE()

  std::string const& annotation() const { return annotation_; }
  std::string const& newName() const { return newName_; }
  bool isCustom() const { return isCustom_; }

 private:
  std::string annotation_;
  std::string newName_;
  bool isCustom_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
