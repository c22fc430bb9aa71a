#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/CropInfo.hpp"

namespace qor::lrplugin {

// One photo of a batch request (types 1, 16, 28 and 55). Held by value in the
// request's list; a value type.
class UninitializedPhoto {
 public:
  UninitializedPhoto() : UninitializedPhoto(/*customId=*/0, std::string()) {}

  // The second constructor (customId, filePath) leaves every other member at
  // its default; the parser makes an alias with it.
  // clang-format off
  QOR_PLAIN_DATA(public, UninitializedPhoto,
    // the plug-in's id of the photo (the engine's custom id)
    (in,  int,                                 customId)
    // the handlers turn it into a file URI
    (in,  std::string,                         filePath)
    // as the plug-in knows it
    (set, std::uint8_t,                        exifOrientation,       setExifOrientation,       0)
    // the engine gets orientation 0 instead of exifOrientation
    (set, bool,                                ignoreExifOrientation, setIgnoreExifOrientation, true)
    (set, bool,                                convertToGrayscale,    setConvertToGrayscale,    false)
    // cropInfo is valid
    (set, bool,                                hasCropInfo,           setHasCropInfo,           false)
    (set, CropInfo,                            cropInfo,              setCropInfo)
    // a second identity under which the photo is registered too (type 1 only)
    (set, std::shared_ptr<UninitializedPhoto>, alias,                 setAlias))
  // clang-format on
};

}  // namespace qor::lrplugin
