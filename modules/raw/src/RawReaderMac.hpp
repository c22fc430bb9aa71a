#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "qor/independent/RegularFile.hpp"
#include "qor/raw/RawReader.hpp"

namespace qor::raw {

// The system reader (ProviderMode 0): every format OpenCV's imgcodecs decodes.
// The embedded preview is the file's EXIF thumbnail (JPEG and TIFF files);
// a preview is never made from the full image, so a missing preview means the
// file embeds none. Developed images are cropped to the preview's aspect ratio.
// Camera raw and DNG files are refused: OpenCV would hand back their small
// embedded image instead of developing them. The reader opens the file once
// (regular files only) and every operation reads it through that descriptor.
class RawReaderMac final : public RawReader {
 public:
  // Throws RawModuleException 100 for camera raw and DNG files and for images
  // larger than kMaxImagePixels. A file that cannot be opened is reported by
  // the operations ("Could not create image source").
  explicit RawReaderMac(std::string path);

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

  // The full image, cropped, and turned to display orientation when `rotate`.
  std::pair<StatusResult, cv::Mat> developCroppedRawImage(bool rotate);
  std::pair<StatusResult, ImageSize> calculateCropping();

  // `image` scaled so that its longer side is `maxSide`; empty on failure.
  static cv::Mat scaleImage(const cv::Mat& image, std::uint32_t maxSide);

 private:
  std::string path_;
  independent::RegularFile file_;
};

}  // namespace qor::raw
