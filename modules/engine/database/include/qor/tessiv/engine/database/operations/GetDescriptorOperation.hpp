#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The descriptors of given regions of one photo, named by file URI, or by an
// id that is a custom id when hasCustomId is true and an image id otherwise.
class GetDescriptorOperation : public DatabaseOperation {
 public:
  GetDescriptorOperation(std::string const& featureName, std::string const& fileUri,
                         std::vector<unsigned long long> const& regionIds)
      : featureName_(featureName), fileUri_(fileUri), regionIds_(regionIds) {}
  GetDescriptorOperation(std::string const& featureName, unsigned long long const& id,
                         std::vector<unsigned long long> const& regionIds, bool const& hasCustomId)
      : featureName_(featureName),
        id_(id),
        regionIds_(regionIds),
        hasCustomId_(hasCustomId),
        hasImageId_(!hasCustomId) {}

  DEFINE_VISITABLE()

  std::string const& featureName() const { return featureName_; }
  std::string const& fileUri() const { return fileUri_; }
  unsigned long long id() const { return id_; }
  std::vector<unsigned long long> const& regionIds() const { return regionIds_; }
  bool hasCustomId() const { return hasCustomId_; }
  bool hasImageId() const { return hasImageId_; }

 private:
  std::string featureName_;
  std::string fileUri_;
  unsigned long long id_ = 0;
  std::vector<unsigned long long> regionIds_;
  bool hasCustomId_ = false;
  bool hasImageId_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
