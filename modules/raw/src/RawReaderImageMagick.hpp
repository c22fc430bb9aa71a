#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <opencv2/core.hpp>

#include "qor/independent/RegularFile.hpp"
#include "qor/raw/RawReader.hpp"

namespace Magick {
class Image;
class Blob;
}  // namespace Magick

namespace qor::raw {

// The Photoshop reader (ProviderMode 3, ".psd" only) over Magick++: brings
// documents to sRGB with the profile `initialize` loaded, flattens
// transparency onto black and delivers 8-bit BGR pixels in stored
// orientation. Documents carry no preview this reader uses: the preview
// operations answer code 5. A reader is made probed (size and orientation
// known) and reads the pixels once, on the first operation that needs them.
class RawReaderImageMagick final : public RawReader {
 public:
  // Loads "sRGB2014.icc" from `resourceDir` as the process-wide profile;
  // throws RawModuleException 2 and then keeps the previous profile.
  static void initialize(const std::string& resourceDir);
  // The process-wide profile; empty until `initialize` succeeded.
  static Magick::Blob& getColorProfileSRGB();

  // Throws RawModuleException 100 for other extensions than ".psd", for
  // files that are no regular files or that ImageMagick cannot probe, and for
  // documents larger than kMaxImagePixels.
  explicit RawReaderImageMagick(std::string path);
  ~RawReaderImageMagick() override;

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

  std::pair<StatusResult, cv::Mat> developRawToCvMat(std::uint32_t width, std::uint32_t height);

 private:
  // Reads the whole document and converts it; the reader counts as loaded
  // only once every step succeeded, so a failed conversion is retried.
  void loadImage();
  void ensureImageLoaded();

  std::string path_;
  // ImageMagick reads the file by name: this descriptor's reopenPath().
  independent::RegularFile file_;
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
  ImageOrientation orientation_ = ImageOrientation::normal;
  std::unique_ptr<Magick::Image> image_;
  bool loaded_ = false;
  std::mutex mutex_;
  bool counted_ = false;
};

}  // namespace qor::raw
