#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Annotations with tagger and confidence per photo, the photos named by
// image id or as registered photos.
class GetAnnotationsWithConfidencesOperation : public DatabaseOperation {
 public:
  GetAnnotationsWithConfidencesOperation(std::vector<unsigned long long> const& imageIds,
                                         std::vector<std::string> const& taggerTypes)
      : imageIds_(imageIds), taggerTypes_(taggerTypes) {}
  GetAnnotationsWithConfidencesOperation(std::vector<RegisteredImage> const& registeredImages,
                                         std::vector<std::string> const& taggerTypes)
      : registeredImages_(registeredImages), taggerTypes_(taggerTypes) {}

  DEFINE_VISITABLE()

  std::vector<unsigned long long> const& imageIds() const { return imageIds_; }
  std::vector<RegisteredImage> const& registeredImages() const { return registeredImages_; }
  std::vector<std::string> const& taggerTypes() const { return taggerTypes_; }

 private:
  std::vector<unsigned long long> imageIds_;
  std::vector<RegisteredImage> registeredImages_;
  std::vector<std::string> taggerTypes_;
};

}  // namespace qor::tessiv::engine::database::operations
