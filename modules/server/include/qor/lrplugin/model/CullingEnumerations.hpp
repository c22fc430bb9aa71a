#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

// The enumerations of culling projects and their constant tables. All are
// plain numbers: the frames and the stored configuration carry the numeric
// values, and a value outside the named ones is kept as it came (the handlers
// refuse it where it matters).

namespace qor::lrplugin::model {

// The kind of a cluster (subcollection) of a culling project.
enum class CullingSubcollectionType : std::uint8_t {
  PEOPLE = 1,
  CONTENT = 2,
  VISUAL_SIMILARITY = 3,
  CAPTURE_DATE = 4,
  SEQUENCES = 5,
  REJECTED = 6,
  SELECTED = 7,
};

// Which groupings form the scenes of the automatic selection.
enum class SmartSelectionRelevantGroupings : std::int32_t {
  PEOPLE = 1,
  CONTENT = 2,
  VISUAL_SIMILARITY = 3,
  CAPTURE_DATE = 4,
  SEQUENCES = 5,
  PEOPLE_CONTENT = 6,
  PEOPLE_VISUAL_SIMILARITY = 7,
  PEOPLE_CAPTURE_DATE = 8,
  PEOPLE_SEQUENCES = 9,
  CONTENT_VISUAL_SIMILARITY = 10,
};

// The descriptor that the visual-similarity grouping compares.
enum class VisualSimilarityFeature : std::uint8_t {
  SCENE_EMBEDDING = 1,
  COLOR_HISTOGRAM = 2,
};

// The unit of the capture-date grouping.
enum class CaptureDateInterval : std::uint8_t {
  FIFTEEN_MINUTES = 1,
  THIRTY_MINUTES = 2,
  HOUR = 3,
  HALF_DAY = 4,
  DAY = 5,
  MONTH = 6,
  TIME_OF_DAY = 7,
};

// A criterion of photo sorting and of the automatic selection, each named by
// an annotation.
enum class PhotoSortingCriterion : std::uint8_t {
  IMAGE_AESTHETICS = 1,
  SHARPNESS = 2,
  FACE_SHARPNESS = 3,
  EYE_SHARPNESS = 4,
  EYES_OPEN_SCORE = 5,
  SMILE_SCORE = 6,
};

// An enumeration code of the selection marker that the plug-in keeps in the
// configuration; the server only stores and returns it.
enum class SelectionMarkerCode : std::uint8_t {};

// How many photos per scene the automatic selection keeps.
enum class SmartSelectionAmountMode : std::uint8_t {
  IMAGES_PER_SCENE = 1,
  PERCENTAGE_OF_IMAGES_PER_SCENE = 2,
};

// Returns `value` as a subcollection type when it lies in 1..7. Throws
// std::runtime_error "getCullingSubcollectionType: Unknown subcollection
// type: " + the value in decimal for any other value.
CullingSubcollectionType getCullingSubcollectionType(std::uint8_t value);

// The criteria that are read per face: 3, 4, 5 and 6.
extern const std::unordered_set<PhotoSortingCriterion> FACE_RELATED_CRITERIA;
// Criterion -> the annotation that scores it.
extern const std::unordered_map<PhotoSortingCriterion, std::string>
    SORTING_CRITERION_TO_ASSOCIATIVE_INDEX;
// Face annotation -> its photo-level annotation.
extern const std::unordered_map<std::string, std::string>
    ASSOCIATIVE_INDEX_TO_OVERALL_ASSOCIATIVE_INDEX;

}  // namespace qor::lrplugin::model
