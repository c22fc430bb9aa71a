#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "qor/raw/Export.hpp"
#include "qor/raw/ImageOrientation.hpp"
#include "qor/raw/StatusResult.hpp"

namespace qor::raw {

// One reader per file, made by `makeRawReader` and owned by the caller. No
// operation throws: each returns its StatusResult first, and on failure the
// value half is empty. "Stored orientation" means the pixels as the file
// stores them; "display orientation" means after applying `getOrientation()`.
// A reader is used by one thread at a time; different readers are independent.
class QOR_RAW_API RawReader {
 public:
  virtual ~RawReader();

  // The embedded preview as JPEG bytes, in display orientation. Code 101 when
  // the file embeds none or when its width and height are both below
  // `minSize`. `maxPixelSize` 0 keeps the preview's size; otherwise a longer
  // side above it is brought down to it.
  virtual std::pair<StatusResult, Bytes> readPreview(std::uint32_t minSize,
                                                     std::uint32_t maxPixelSize) = 0;

  // A preview developed from the image data, JPEG quality `quality` (0 to 1).
  virtual std::pair<StatusResult, Bytes> createPreview(std::uint32_t width, std::uint32_t height,
                                                       float quality) = 0;

  // Writes the embedded preview to `targetPath` as JPEG, in stored orientation.
  virtual StatusResult extractPreview(const std::string& targetPath) = 0;

  // Writes to `targetPath`: the embedded preview when `allowPreview` is set
  // and it is good enough (at least `minPreviewPixels` pixels, or, when that is
  // 0, as large as the developed image), else the developed image. A failed
  // extraction falls back to development.
  virtual StatusResult developRaw(const std::string& targetPath, bool allowPreview,
                                  std::uint32_t minPreviewPixels);

  // The developed full image as JPEG bytes, in stored orientation.
  virtual std::pair<StatusResult, Bytes> developRaw() = 0;

  // The size of the developed image, in stored orientation.
  virtual std::pair<StatusResult, ImageSize> getSize() = 0;

  // The size of the embedded preview, in stored orientation.
  virtual std::pair<StatusResult, ImageSize> getPreviewSize() = 0;

  // The orientation to apply to stored-orientation images; 1 on failure.
  virtual std::pair<StatusResult, ImageOrientation> getOrientation() = 0;

  // Whether the embedded preview is as large as the developed image.
  virtual std::pair<StatusResult, bool> isPreviewFullSize() = 0;

  // Writes the developed full image to `targetPath` as JPEG, stored orientation.
  virtual StatusResult developRaw(const std::string& targetPath) = 0;

 protected:
  RawReader() = default;
  RawReader(const RawReader&) = delete;
  RawReader& operator=(const RawReader&) = delete;
};

}  // namespace qor::raw
