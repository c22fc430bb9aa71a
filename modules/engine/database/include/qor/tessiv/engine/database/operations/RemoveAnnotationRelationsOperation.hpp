#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Removes annotations from photos or photo regions. Members a constructor
// does not take stay empty.
class RemoveAnnotationRelationsOperation : public DatabaseOperation {
 public:
  RemoveAnnotationRelationsOperation(std::vector<RegisteredImage> const& registeredImages,
                                     std::vector<std::string> const& annotations,
                                     ImageAnnotationSet const& addToDetachmentTable)
      : registeredImages_(registeredImages),
        annotations_(annotations),
        addToDetachmentTable_(addToDetachmentTable) {}
  RemoveAnnotationRelationsOperation(std::vector<RegisteredImage> const& registeredImages,
                                     std::vector<std::string> const& annotations,
                                     std::vector<std::string> const& taggers,
                                     ImageAnnotationSet const& addToDetachmentTable)
      : registeredImages_(registeredImages),
        annotations_(annotations),
        taggers_(taggers),
        addToDetachmentTable_(addToDetachmentTable) {}
  RemoveAnnotationRelationsOperation(ImageRegionList const& registeredImageRegions,
                                     std::vector<std::string> const& annotations,
                                     std::vector<std::string> const& taggers,
                                     ImageAnnotationSet const& addToDetachmentTable)
      : registeredImageRegions_(registeredImageRegions),
        annotations_(annotations),
        taggers_(taggers),
        addToDetachmentTable_(addToDetachmentTable) {}
  RemoveAnnotationRelationsOperation(std::vector<std::string> const& annotations,
                                     std::vector<std::string> const& taggers)
      : annotations_(annotations), taggers_(taggers) {}

  DEFINE_VISITABLE()

  std::vector<RegisteredImage> const& registeredImages() const { return registeredImages_; }
  ImageRegionList const& registeredImageRegions() const { return registeredImageRegions_; }
  std::vector<std::string> const& annotations() const { return annotations_; }
  std::vector<std::string> const& taggers() const { return taggers_; }
  // (photo, annotation) pairs to record as detached by the user.
  ImageAnnotationSet const& addToDetachmentTable() const { return addToDetachmentTable_; }

 private:
  std::vector<RegisteredImage> registeredImages_;
  ImageRegionList registeredImageRegions_;
  std::vector<std::string> annotations_;
  std::vector<std::string> taggers_;
  ImageAnnotationSet addToDetachmentTable_;
};

}  // namespace qor::tessiv::engine::database::operations
