#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "qor/independent/RegularFile.hpp"
#include "qor/raw/RawReader.hpp"

class LibRaw;

namespace qor::raw {

// The LibRaw reader (ProviderMode 1): develops camera raw files into 8-bit
// BGR images, cropped to the camera's crop adapted to the embedded preview's
// aspect ratio, and reads their embedded thumbnails (JPEG or bitmap). DNG
// files are refused by extension; they go to the DNG reader. LibRaw turns
// images to display orientation while building them; this reader hands it
// crops in stored orientation and turns results back where the interface
// asks for stored orientation. Sizes, orientation and crop come from the
// file's metadata, so the size queries never unpack image data.
class RawReaderLibRaw final : public RawReader {
 public:
  // Throws RawModuleException: 100 for ".dng" files, files that are no
  // regular files or that LibRaw cannot open, and images larger than
  // kMaxImagePixels; 2 when LibRaw cannot work out the output size.
  explicit RawReaderLibRaw(std::string path);
  ~RawReaderLibRaw() override;

  using RawReader::developRaw;
  std::pair<StatusResult, Bytes> readPreview(std::uint32_t minSize,
                                             std::uint32_t maxPixelSize) override;
  std::pair<StatusResult, Bytes> createPreview(std::uint32_t width, std::uint32_t height,
                                               float quality) override;
  StatusResult extractPreview(const std::string& targetPath) override;
  std::pair<StatusResult, Bytes> developRaw() override;
  std::pair<StatusResult, ImageSize> getSize() override;
  std::pair<StatusResult, ImageSize> getPreviewSize() override;
  std::pair<StatusResult, ImageOrientation> getOrientation() override;
  std::pair<StatusResult, bool> isPreviewFullSize() override;
  StatusResult developRaw(const std::string& targetPath) override;

  // Resets LibRaw and opens the file again (through the descriptor opened at
  // construction); throws RawModuleException 100.
  void recycle();
  // The developed image in display orientation, centred crop of
  // cropWidth x cropHeight (stored orientation) when both are given and fit,
  // resized to outWidth x outHeight when both are given.
  std::pair<StatusResult, cv::Mat> developRawToCvMat(std::uint32_t outWidth,
                                                     std::uint32_t outHeight,
                                                     std::uint32_t cropWidth,
                                                     std::uint32_t cropHeight);
  std::pair<StatusResult, ImageSize> getCameraCropping();
  ImageSize calculateCropping();

 private:
  // The unpacked thumbnail as a BGR image; throws RawModuleException.
  cv::Mat _decodeThumbnail(const char* prefix);

  // LibRaw's open of the file, with the size check; throws
  // RawModuleException 100.
  void _openFile();

  std::unique_ptr<LibRaw> processor_;
  std::string path_;
  independent::RegularFile file_;
  std::uint16_t storedWidth_ = 0;
  std::uint16_t storedHeight_ = 0;
  ImageOrientation orientation_ = ImageOrientation::normal;
  std::uint16_t outputWidth_ = 0;
  std::uint16_t outputHeight_ = 0;
  bool swapped_ = false;
};

}  // namespace qor::raw
