#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Annotations with tagger and confidence per region of one photo.
class GetRegionAnnotationsWithConfidencesOperation : public DatabaseOperation {
 public:
  GetRegionAnnotationsWithConfidencesOperation(ImageBase const& registeredImage,
                                               std::vector<unsigned long long> const& regionIds,
                                               std::vector<std::string> const& taggerTypes)
      : registeredImage_(registeredImage), regionIds_(regionIds), taggerTypes_(taggerTypes) {}

  DEFINE_VISITABLE()

  ImageBase const& registeredImage() const { return registeredImage_; }
  std::vector<unsigned long long> const& regionIds() const { return regionIds_; }
  std::vector<std::string> const& taggerTypes() const { return taggerTypes_; }

 private:
  ImageBase registeredImage_;
  std::vector<unsigned long long> regionIds_;
  std::vector<std::string> taggerTypes_;
};

}  // namespace qor::tessiv::engine::database::operations
