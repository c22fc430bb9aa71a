#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "qor/independent/RegularFile.hpp"
#include "qor/raw/RawReader.hpp"

namespace qor::raw {

namespace detail {
struct DngLayout;
}

// The DNG reader (ProviderMode 2). The file's structure (TIFF directories)
// is walked by our own reader: the largest JPEG preview (a reduced-resolution
// directory with JPEG compression), the orientation and the default final
// size (default crop size times default scale). Development goes through
// LibRaw to 8-bit sRGB. The layout found at construction serves the size and
// orientation queries; the preview operations walk the file again.
class RawReaderDngSdk final : public RawReader {
 public:
  // Nothing process-wide to prepare: LibRaw needs no set-up.
  static void initialize();

  // Throws RawModuleException 100 when the file cannot be opened (regular
  // files only), is a TIFF file that is not a DNG, or its default final size
  // exceeds kMaxImagePixels; a damaged structure throws DngError.
  explicit RawReaderDngSdk(const std::string& path);
  ~RawReaderDngSdk() override;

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

  // The developed image at the default crop, resized to width x height when
  // both are given, turned to display orientation when `applyOrientation`.
  std::pair<StatusResult, cv::Mat> developRawToCvMat(std::uint32_t width, std::uint32_t height,
                                                     bool applyOrientation);

 private:
  independent::RegularFile file_;
  std::unique_ptr<detail::DngLayout> layout_;
};

}  // namespace qor::raw
