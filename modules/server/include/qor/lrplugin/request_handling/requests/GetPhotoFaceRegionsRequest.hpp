#pragma once

#include <cstdint>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The face regions of one photo, or of an image sent along.
class GetPhotoFaceRegionsRequest : public TypedRequest<GetPhotoFaceRegionsRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, GetPhotoFaceRegionsRequest,
    (set, int,                       photoId,      setPhotoId,      0)
    // analyse `imageData` (when not empty) instead of the registered file
    (set, bool,                      useImageData, setUseImageData, false)
    // when above 1, `imageData` is resized to it first
    (set, std::uint32_t,             imageSize,    setImageSize,    0)
    // an encoded image
    (set, std::vector<std::uint8_t>, imageData,    setImageData))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
