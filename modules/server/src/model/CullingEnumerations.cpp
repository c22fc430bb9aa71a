/*
 * Converts stored numbers to subcollection types and holds the lookup tables that tie sorting
 * criteria to their score names.
 */
#include "qor/lrplugin/model/CullingEnumerations.hpp"

#include <stdexcept>

namespace qor::lrplugin::model {

CullingSubcollectionType getCullingSubcollectionType(std::uint8_t value) {
  // Only 1 to 7 reach the cast; e.g. 0 or 8 throws with the number in the message.
  if (value < 1 || value > 7) {
    throw std::runtime_error("getCullingSubcollectionType: Unknown subcollection type: " +
                             std::to_string(value));
  }
  return static_cast<CullingSubcollectionType>(value);
}

const std::unordered_set<PhotoSortingCriterion> FACE_RELATED_CRITERIA = {
    PhotoSortingCriterion::FACE_SHARPNESS, PhotoSortingCriterion::EYE_SHARPNESS,
    PhotoSortingCriterion::EYES_OPEN_SCORE, PhotoSortingCriterion::SMILE_SCORE};

// clang-format off
const std::unordered_map<PhotoSortingCriterion, std::string> SORTING_CRITERION_TO_ASSOCIATIVE_INDEX = {
    {PhotoSortingCriterion::IMAGE_AESTHETICS, "image_aesthetics"},
    {PhotoSortingCriterion::SHARPNESS,        "sharpness"},
    {PhotoSortingCriterion::FACE_SHARPNESS,   "face_sharpness"},
    {PhotoSortingCriterion::EYE_SHARPNESS,    "eye_sharpness"},
    {PhotoSortingCriterion::EYES_OPEN_SCORE,  "eyes_open_score"},
    {PhotoSortingCriterion::SMILE_SCORE,      "smile_score"}};

// Only the four face-related names have an overall counterpart, the same criteria as
// FACE_RELATED_CRITERIA, so a lookup of "image_aesthetics" or "sharpness" finds nothing.
const std::unordered_map<std::string, std::string> ASSOCIATIVE_INDEX_TO_OVERALL_ASSOCIATIVE_INDEX = {
    {"face_sharpness",  "overall_face_sharpness"},
    {"eye_sharpness",   "overall_eye_sharpness"},
    {"eyes_open_score", "overall_eyes_open_score"},
    {"smile_score",     "overall_smile_score"}};
// clang-format on

}  // namespace qor::lrplugin::model
