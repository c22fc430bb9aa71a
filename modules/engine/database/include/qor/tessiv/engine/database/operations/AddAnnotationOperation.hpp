#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Adds an annotation text when it is new and relates it to a tagger.
class AddAnnotationOperation : public DatabaseOperation {
 public:
  AddAnnotationOperation(std::string const& annotation, PluginVersion const& tagger)
      : annotation_(annotation), tagger_(tagger) {}

  DEFINE_VISITABLE()

  std::string const& annotation() const { return annotation_; }
  PluginVersion const& tagger() const { return tagger_; }

 private:
  std::string annotation_;
  PluginVersion tagger_;
};

}  // namespace qor::tessiv::engine::database::operations
