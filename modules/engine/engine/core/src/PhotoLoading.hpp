#pragma once

// Decoding a photo for plug-ins with the configured size minimums.

#include <cstdint>
#include <optional>

#include <opencv2/core/mat.hpp>

#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"

namespace qor::tessiv::engine {

// The decoded photo (a registered photo from its file URI, an unregistered
// one from its bytes or URI); the image loader's TessivException otherwise.
inline cv::Mat _loadPhoto(ImageBase const& image,
                          std::optional<std::uint32_t> minimumPreviewSquarePixel = std::nullopt) {
  utility::Configuration const& configuration = utility::Configuration::instance();
  return image_handler::loadResource(
      image, configuration.minimumImageDimension(), configuration.minimumPreviewDimensionRaw(),
      configuration.minimumPreviewDimensionDng(), minimumPreviewSquarePixel);
}

}  // namespace qor::tessiv::engine
