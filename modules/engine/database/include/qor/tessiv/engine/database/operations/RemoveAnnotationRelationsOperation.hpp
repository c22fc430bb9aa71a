/*
 * Carries a removal of annotation relations aimed at whole photos, at single regions of photos, or
 * at no photo at all, narrowed by annotation texts and taggers. Each public constructor fills a
 * subset of the five members and delegates to the full constructor, passing {} for the rest. Which
 * members are filled therefore tells which kind of removal is asked for, and an empty member does
 * not mean a wildcard by itself.
 */
#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Removes annotations from photos or photo regions. Members a constructor
// does not take stay empty.
class RemoveAnnotationRelationsOperation : public DatabaseOperation {
 public:
  // Photo-level removal with no tagger restriction: taggers and the region pairs stay empty.
  RemoveAnnotationRelationsOperation(std::vector<RegisteredImage> const& registeredImages,
                                     std::vector<std::string> const& annotations,
                                     ImageAnnotationSet const& addToDetachmentTable)
      : RemoveAnnotationRelationsOperation(registeredImages, {}, annotations, {},
                                           addToDetachmentTable) {}
  // Photo-level removal limited to the given taggers, with the region pairs left empty.
  RemoveAnnotationRelationsOperation(std::vector<RegisteredImage> const& registeredImages,
                                     std::vector<std::string> const& annotations,
                                     std::vector<std::string> const& taggers,
                                     ImageAnnotationSet const& addToDetachmentTable)
      : RemoveAnnotationRelationsOperation(registeredImages, {}, annotations, taggers,
                                           addToDetachmentTable) {}
  // Region-level removal: each pair names a photo and one of its region ids, while the photo list
  // stays empty.
  RemoveAnnotationRelationsOperation(ImageRegionList const& registeredImageRegions,
                                     std::vector<std::string> const& annotations,
                                     std::vector<std::string> const& taggers,
                                     ImageAnnotationSet const& addToDetachmentTable)
      : RemoveAnnotationRelationsOperation({}, registeredImageRegions, annotations, taggers,
                                           addToDetachmentTable) {}
  // Names no photos, regions or detachments, so the removal is selected only by annotation texts
  // and taggers.
  RemoveAnnotationRelationsOperation(std::vector<std::string> const& annotations,
                                     std::vector<std::string> const& taggers)
      : RemoveAnnotationRelationsOperation({}, {}, annotations, taggers, {}) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, RemoveAnnotationRelationsOperation,
    (in, std::vector<RegisteredImage>, registeredImages)
    (in, ImageRegionList,              registeredImageRegions)
    (in, std::vector<std::string>,     annotations)
    (in, std::vector<std::string>,     taggers)
    // (photo, annotation) pairs to record as detached by the user.
    (in, ImageAnnotationSet,           addToDetachmentTable))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
