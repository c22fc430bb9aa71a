#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The annotations of a tagger (of every tagger when tagger is empty), with
// their photo counts when doGetCount is true.
class GetKnownAnnotationsOperation : public DatabaseOperation {
 public:
  explicit GetKnownAnnotationsOperation(bool doGetCount) : doGetCount_(doGetCount) {}
  GetKnownAnnotationsOperation(std::string const& tagger, bool doGetCount)
      : tagger_(tagger), doGetCount_(doGetCount) {}

  DEFINE_VISITABLE()

  std::string const& tagger() const { return tagger_; }
  bool doGetCount() const { return doGetCount_; }

 private:
  std::string tagger_;
  bool doGetCount_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
