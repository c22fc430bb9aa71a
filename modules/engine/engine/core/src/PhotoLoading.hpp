#pragma once

// Decoding a photo for plug-ins with the configured size minimums, a
// plug-in's refusal of a photo below its own, and the log line of the faces
// the plug-ins left out of the photo.

#include <cstdint>
#include <optional>
#include <string_view>

#include <opencv2/core/mat.hpp>

#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"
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

// Whether a plug-in refused the photo as smaller than its own minimum.
inline bool _isTooSmall(qor::error_handling::AlgorithmsException const& e) {
  return e.statusCode() == qor::error_handling::IMAGE_TOO_SMALL_FOR_PLUGIN;
}

// Logs the faces the plug-ins left out of the photo's results (one the
// landmark model fitted far off, one whose picture came out empty) while
// the photo kept the rest, in one line with the photo; nothing when none
// was. processImage calls it after a photo's analysis, recommended tags
// (the server's extended analysis) after the taggers of a photo.
void _logLeftOutFaces(algorithms::misc::ImageWrapper const& image, std::string_view fileUri);

}  // namespace qor::tessiv::engine
