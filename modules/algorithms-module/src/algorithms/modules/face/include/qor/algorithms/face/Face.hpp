#pragma once

// One face while it is analysed: its region, its cut-out, the attributes the
// face classifiers give it and the identity vector the identifier gives it;
// the attribute keys and the annotation indices the classifiers write.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace qor::algorithms::face {

/// Keys of a face's attributes.
namespace attributes {
inline constexpr std::string_view AGE = "AGE";
inline constexpr std::string_view BEARD = "BEARD";
inline constexpr std::string_view EYES = "EYES";
inline constexpr std::string_view EYES_OPEN_SCORE = "EYES_OPEN_SCORE";
inline constexpr std::string_view GENDER = "GENDER";
inline constexpr std::string_view GLASSES = "GLASSES";
inline constexpr std::string_view MOUTH = "MOUTH";
inline constexpr std::string_view SMILE_SCORE = "SMILE_SCORE";
}  // namespace attributes

/// The classified face attributes, in the order of a photo's face summary:
/// the portrait tagger's whole-image values and the external face
/// descriptors have one element per entry.
inline constexpr std::array<std::string_view, 5> CLASSIFIED_FACE_ATTRIBUTES = {
    attributes::EYES, attributes::MOUTH, attributes::GENDER, attributes::GLASSES,
    attributes::BEARD};

// Annotation indices of the portrait tagger's vocabulary that the face
// classifier chooses from, per attribute.
namespace age {
/// The attribute network's age classes 0 to 4. Class 0 is too young for a
/// gender, classes 0 and 1 too young for a beard.
enum AgeAnnotations : std::uint32_t {
  AGE_CLASS_0 = 8,
  AGE_CLASS_1 = 9,
  AGE_CLASS_2 = 10,
  AGE_CLASS_3 = 11,
  AGE_CLASS_4 = 12,
};
}  // namespace age
namespace gender {
/// Low and high gender output; the beard is judged for the low one.
enum GenderAnnotations : std::uint32_t { GENDER_LOW = 13, GENDER_HIGH = 14 };
}  // namespace gender
namespace expression::mouth {
enum MouthAnnotations : std::uint32_t { SMILING = 15, NOT_SMILING = 16 };
}  // namespace expression::mouth
namespace expression::eyes {
enum EyesAnnotations : std::uint32_t { EYES_OPEN = 17, EYES_CLOSED = 18 };
}  // namespace expression::eyes
namespace glasses {
/// The attribute network's glasses classes 0 to 2; class 2 hides the eyes.
enum GlassesAnnotations : std::uint32_t {
  GLASSES_CLASS_0 = 20,
  GLASSES_CLASS_1 = 21,
  GLASSES_CLASS_2 = 22,
};
}  // namespace glasses
namespace beard {
enum BeardAnnotations : std::uint32_t { BEARD_LOW = 23, BEARD_HIGH = 24 };
}  // namespace beard

/// Indices of the two continuous scores.
inline constexpr std::uint32_t SMILE_SCORE_INDEX = 100;
inline constexpr std::uint32_t EYES_OPEN_SCORE_INDEX = 101;

/// "No class chosen".
inline constexpr std::uint32_t NO_ANNOTATION = 0xFFFFFFFFu;

/// One attribute of a face: the chosen annotation index (NO_ANNOTATION when
/// none), its confidence and the network score kept for averaging. A plain
/// value.
class FaceAttribute {
 public:
  FaceAttribute() = default;
  FaceAttribute(std::uint32_t index, float value, float rawValue)
      : index_(index), value_(value), rawValue_(rawValue) {}

  std::uint32_t getIndex() const { return index_; }
  float getValue() const { return value_; }
  float getRawValue() const { return rawValue_; }

 private:
  std::uint32_t index_ = NO_ANNOTATION;
  float value_ = 0.0f;
  float rawValue_ = 0.0f;
};

using FaceAttributes = std::map<std::string, FaceAttribute, std::less<>>;

/// One face of a photo. Copies share the pixels of `image`. Written by one
/// thread at a time.
struct Face {
  /// Stores the arguments and resets the attributes.
  Face(int index, cv::RotatedRect rectangle, cv::Mat image, bool frontal);
  virtual ~Face();
  Face(Face const&) = default;
  Face(Face&&) = default;
  Face& operator=(Face const&) = default;
  Face& operator=(Face&&) = default;

  /// Sets "AGE", "BEARD", "EYES", "GENDER", "GLASSES" and "MOUTH" to the
  /// default attribute (no class, 0, 0); the two scores stay as they are.
  void resetAttributes();

  /// The attribute under `key`, or nullptr.
  FaceAttribute const* attribute(std::string_view key) const;
  /// Stores `value` under `key`, replacing what was there.
  void setAttribute(std::string_view key, FaceAttribute const& value);

  /// The face region's local index within its segmenter.
  int index;
  /// Centre, size and angle of the region, relative to the photo's width
  /// and height (the identity extractor's re-aligned faces: pixels).
  cv::RotatedRect rectangle;
  /// The face's cut-out, 8-bit BGR.
  cv::Mat image;
  /// Only frontal faces (region type 4) are classified and identified.
  bool frontal;
  FaceAttributes attributes;
  /// The identity network's output; empty until an identifier ran.
  std::vector<float> descriptor;
};

}  // namespace qor::algorithms::face
