/*
 * Holds one face's index, rotated rectangle, image and frontal flag, together with a map of named
 * attributes. The constructor fills the six known keys with default attributes. Lookups return
 * null for a key that is not in the map.
 */
#include "qor/algorithms/face/Face.hpp"

#include <utility>

namespace qor::algorithms::face {

Face::Face(int index, cv::RotatedRect rectangle, cv::Mat image, bool frontal)
    : index(index), rectangle(rectangle), image(std::move(image)), frontal(frontal) {
  resetAttributes();
}

Face::~Face() = default;

void Face::resetAttributes() {
  for (std::string_view const key : {attributes::AGE, attributes::BEARD, attributes::EYES,
                                     attributes::GENDER, attributes::GLASSES, attributes::MOUTH}) {
    setAttribute(key, FaceAttribute());
  }
}

FaceAttribute const* Face::attribute(std::string_view key) const {
  auto const found = attributes.find(key);
  return found == attributes.end() ? nullptr : &found->second;
}

void Face::setAttribute(std::string_view key, FaceAttribute const& value) {
  attributes.insert_or_assign(std::string(key), value);
}

}  // namespace qor::algorithms::face
