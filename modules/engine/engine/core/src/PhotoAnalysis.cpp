// Decoding a photo for its analysis, with its thumbnail and error image.

#include "PhotoAnalysis.hpp"

#include <opencv2/imgcodecs.hpp>

#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/AddErrorImageOperation.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"

namespace qor::tessiv::engine {

// Thumbnail encoding is attempted only when a buffer is passed and thumbnails are switched on in
// the configuration. When loading fails with a code that has an error kind, an error-image row is
// written through the same transaction before the failure goes on.
algorithms::misc::ImageWrapper _loadImage(UnregisteredImage const& image,
                                          EngineTransaction& transaction,
                                          std::vector<unsigned char>* thumbnail) {
  namespace misc = algorithms::misc;
  try {
    misc::ImageWrapper wrapper(_loadPhoto(image));
    if (thumbnail != nullptr && utility::Configuration::instance().shallCreateThumbnails()) {
      cv::Mat const small = wrapper.getImageByMaxDimension(
          kThumbnailSide, misc::ResizeMethod::DEFAULT, misc::ResizeSource::BEST_STORED_COPY,
          misc::ColorSpace::NONE, /*allowUpscale=*/true);
      // A failed encode clears the buffer, so the caller gets no thumbnail rather than a failed
      // photo.
      if (!cv::imencode(std::string(texts::kThumbnailExtension), small, *thumbnail,
                        {cv::IMWRITE_JPEG_QUALITY, kThumbnailQuality})) {
        thumbnail->clear();
      }
    }
    return wrapper;
  } catch (error_handling::TessivException const& e) {
    std::optional<ImageErrors> const error = _errorImageOf(e.statusCode());
    // Failures with no error kind propagate unchanged and write nothing to the database.
    if (!error) throw;
    database::operations::StatusResult result;
    transaction(database::operations::AddErrorImageOperation(image, *error), result);
    if (!result.status()) {
      throw error_handling::TessivException(error_handling::DATABASE_OPERATION_FAILED,
                                            std::string(texts::kErrorImageFailed));
    }
    // Rethrows the loader's exception so the caller sees the loading status code, not that of the
    // record.
    throw;
  }
}

}  // namespace qor::tessiv::engine
