#pragma once

#include <cstdint>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Draws the face regions of a photo into an image file.
class DrawPhotoFaceRegionsRequest : public TypedRequest<DrawPhotoFaceRegionsRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, DrawPhotoFaceRegionsRequest,
    (set, int,          photoId,          setPhotoId,          0)
    // number written beside the first region, counting up
    (set, std::uint8_t, firstLabelNumber, setFirstLabelNumber, 1)
    // image that is read
    (set, std::string,  inputImagePath,   setInputImagePath)
    // image that is written with the regions drawn
    (set, std::string,  outputImagePath,  setOutputImagePath))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
