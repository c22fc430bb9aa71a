#include "qor/raw/RawReader.hpp"

#include "qor/raw/Utils.hpp"

namespace qor::raw {

RawReader::~RawReader() = default;

StatusResult RawReader::developRaw(const std::string& targetPath, bool allowPreview,
                                   std::uint32_t minPreviewPixels) {
  // Both questions are asked only when the decision needs them; a failing
  // one counts as "do not use the preview".
  const auto previewSize = [this] {
    auto [status, size] = getPreviewSize();
    return status.ok() ? size : ImageSize{0, 0};
  };
  const auto isFullSize = [this] {
    auto [status, fullSize] = isPreviewFullSize();
    return status.ok() && fullSize;
  };
  bool preview = false;
  try {
    preview = utils::usePreview(allowPreview, minPreviewPixels, previewSize, isFullSize);
  } catch (...) {
    // Only an allocation failure of the callables can land here.
  }
  if (preview) {
    StatusResult extracted = extractPreview(targetPath);
    if (extracted.ok()) return extracted;
  }
  return developRaw(targetPath);
}

}  // namespace qor::raw
