#pragma once

// What registration, completion and update share: the photo decoded for
// analysis with its thumbnail, the key a photo is held and answered under,
// the identity its results are stored under, and filing a photo's outcome
// in a reply's two maps.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PhotoLoading.hpp"
#include "RegistrationTexts.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/tessiv/engine/ImageAlias.hpp"
#include "qor/tessiv/engine/ImageErrors.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/core/EngineTransaction.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

// The longer side of a stored thumbnail, in pixels.
inline constexpr unsigned kThumbnailSide = 150;
// JPEG quality of a stored thumbnail (OpenCV's IMWRITE_JPEG_QUALITY, 1).
inline constexpr int kThumbnailQuality = 100;

// The error record of a loading failure, or none for failures that are not
// the file's fault (too small, unsupported kind, ...). The loader answers 110
// when a decoder gave no image or failed (an empty or cut file, a size over
// the pixel limit): the file could not be decoded, as with 104. Every pixel
// type a decoder gives is converted, so kind 4 would tell the host nothing
// that happened.
inline std::optional<ImageErrors> _errorImageOf(error_handling::StatusCodes code) {
  switch (code) {
    case error_handling::IMAGE_NOT_READABLE:
      return IMAGE_ERROR_NOT_OPENABLE;
    case error_handling::IMAGE_NOT_DECODABLE:
    case error_handling::UNSUPPORTED_PIXEL_TYPE:
      return IMAGE_ERROR_NOT_READABLE;
    default:
      return std::nullopt;
  }
}

// The photo decoded with the configured minimum sizes; with a buffer and
// thumbnails switched on, its 150-pixel JPEG thumbnail is written into it
// (smaller photos are enlarged). A photo that cannot be opened (103), read
// (104) or decoded (110) is recorded as an error image before the failure
// goes on; a failed record throws 203 "Unable to insert error image into
// database" instead. The wrapper serves its thumbnail and every plug-in, so
// each size is resized once.
algorithms::misc::ImageWrapper _loadImage(UnregisteredImage const& image,
                                          EngineTransaction& transaction,
                                          std::vector<unsigned char>* thumbnail);

// The alias of the photo, when the request has one for its file URI.
inline ImageAlias const* _aliasOf(ImageBase const& image,
                                  std::map<std::string, ImageAlias> const& aliases) {
  auto const found = aliases.find(image.fileUri());
  return found == aliases.end() ? nullptr : &found->second;
}

// The identity a photo is held, tested and answered under: its alias when
// the request has one and does not store the original, else the photo.
inline ImageBase _keyOf(ImageBase const& image, std::map<std::string, ImageAlias> const& aliases,
                        bool storeOriginal) {
  ImageAlias const* alias = _aliasOf(image, aliases);
  return alias != nullptr && !storeOriginal ? ImageBase(*alias) : ImageBase(image);
}

// A photo named by its custom id when it has one, else by its file URI.
inline RegisteredImage _identityOf(ImageBase const& image) {
  return image.hasCustomId() ? RegisteredImage(image.customId()) : RegisteredImage(image.fileUri());
}

// The file of a registered photo with its properties and region, as loading
// it for analysis reads them, and its custom id, which an error image of the
// file is recorded under.
inline UnregisteredImage _fileOf(RegisteredImage const& image) {
  UnregisteredImage file(image.fileUri());
  if (image.hasCustomId()) file.setCustomId(image.customId());
  file.setImageProperties(image.imageProperties());
  file.setImageRegion(image.imageRegion());
  return file;
}

// Files a photo's outcome under the key's custom id when it has one, else
// under its file URI; the first outcome of a key stays.
template <class Value, class ByFileUri, class ByCustomId>
void _fileUnder(ImageBase const& key, Value const& value, ByFileUri& byFileUri,
                ByCustomId& byCustomId) {
  if (key.hasCustomId()) {
    byCustomId.emplace(key.customId(), value);
  } else {
    byFileUri.emplace(key.fileUri(), value);
  }
}

// Whether a TessivException ends the whole request (the database file is
// missing, unusable or corrupt) rather than one photo.
inline bool _endsRequest(error_handling::StatusCodes code) {
  return code == error_handling::DATABASE_FILE_MISSING ||
         code == error_handling::DATABASE_CANNOT_OPEN || code == error_handling::DATABASE_CORRUPT;
}

}  // namespace qor::tessiv::engine
