#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Deletes an annotation, restricted to one tagger when tagger is not empty;
// with keepDetachments the annotations the user detached stay recorded.
class RemoveAnnotationOperation : public DatabaseOperation {
 public:
  RemoveAnnotationOperation(std::string const& annotation, bool keepDetachments)
      : annotation_(annotation), keepDetachments_(keepDetachments) {}
  RemoveAnnotationOperation(std::string const& annotation, std::string const& tagger,
                            bool keepDetachments)
      : annotation_(annotation), tagger_(tagger), keepDetachments_(keepDetachments) {}

  DEFINE_VISITABLE()

  std::string const& annotation() const { return annotation_; }
  std::string const& tagger() const { return tagger_; }
  bool keepDetachments() const { return keepDetachments_; }

 private:
  std::string annotation_;
  std::string tagger_;
  bool keepDetachments_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
