#pragma once

#include <set>
#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Moves a tagger's records from its old version to the new one, dropping
// relations to annotations the new version no longer knows.
class UpdateTaggerOperation : public DatabaseOperation {
 public:
  UpdateTaggerOperation(std::string const& taggerType, int const& majorVersion,
                        int const& minorVersion,
                        std::set<std::string> const& taggerKnownAnnotations,
                        std::string const& oldName)
      : taggerType_(taggerType),
        majorVersion_(majorVersion),
        minorVersion_(minorVersion),
        taggerKnownAnnotations_(taggerKnownAnnotations),
        oldName_(oldName) {}

  DEFINE_VISITABLE()

  std::string const& taggerType() const { return taggerType_; }
  int majorVersion() const { return majorVersion_; }
  int minorVersion() const { return minorVersion_; }
  std::set<std::string> const& taggerKnownAnnotations() const { return taggerKnownAnnotations_; }
  // The tagger's previous plug-in name; empty when unchanged.
  std::string const& oldName() const { return oldName_; }

 private:
  std::string taggerType_;
  int majorVersion_ = 0;
  int minorVersion_ = 0;
  std::set<std::string> taggerKnownAnnotations_;
  std::string oldName_;
};

}  // namespace qor::tessiv::engine::database::operations
