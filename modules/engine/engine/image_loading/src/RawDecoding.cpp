#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "RawDecoding.hpp"

#include "ImageLoadingTexts.hpp"
#include "qor/independent/FileUri.hpp"
#include "qor/independent/RegularFile.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::image_handler::detail {

using error_handling::StatusCodes;
using error_handling::TessivException;
using raw::ProviderMode;
using raw::RawModuleStatusCodes;

namespace {

// What one reader delivered: its status and, on success, the encoded image
// and the reader's orientation (1 to 8, 0 for anything else).
struct ReaderResult {
  raw::StatusResult status;
  raw::Bytes bytes;
  std::uint32_t orientation = 0;
};

using ReaderStep = std::function<ReaderResult(std::unique_ptr<raw::RawReader>)>;

ReaderResult _failed(raw::StatusResult status) { return {std::move(status), {}, 0}; }

std::uint32_t _orientationValue(raw::ImageOrientation orientation) {
  auto const value = static_cast<std::uint32_t>(orientation);
  return value >= 1 && value <= 8 ? value : 0;
}

// The back ends to try, in order. The system reader is the last resort for
// previews; for development it comes first for everything but DNG and PSD.
struct BackEnds {
  std::vector<ProviderMode> preview;
  std::vector<ProviderMode> development;
};

BackEnds _backEndsFor(std::string const& type) {
  if (type == ".dng") {
    return {{ProviderMode::dng, ProviderMode::system}, {ProviderMode::dng, ProviderMode::system}};
  }
  if (type == ".psd") {
    return {{ProviderMode::imageMagick, ProviderMode::system},
            {ProviderMode::imageMagick, ProviderMode::system}};
  }
  return {{ProviderMode::libRaw, ProviderMode::system},
          {ProviderMode::system, ProviderMode::libRaw}};
}

// Runs `step` on a reader of each back end in turn until one succeeds; returns
// the last status when none does. Exceptions of a step pass through.
ReaderResult tryReaders(RawReaderFactory const& makeReader,
                        std::vector<ProviderMode> const& backEnds, std::string const& path,
                        ReaderStep const& step) {
  raw::StatusResult last(RawModuleStatusCodes::unspecifiedError, "no reader back end to try");
  for (ProviderMode mode : backEnds) {
    auto [status, reader] = makeReader(path, mode);
    if (!status.ok() || !reader) {
      last = std::move(status);
      continue;
    }
    ReaderResult result = step(std::move(reader));
    if (result.status.ok()) return result;
    last = std::move(result.status);
  }
  return _failed(std::move(last));
}

bool _checkFileExists(std::string const& uri) {
  return std::filesystem::exists(independent::fileUriToPath(uri));
}

// 103 saying so: the readers' own messages would tell of the last back end
// tried (such as "Camera raw and DNG files are excluded."), not of the file.
[[noreturn]] void _throwMissingFile(std::string const& uri) {
  throw TessivException(StatusCodes::IMAGE_NOT_READABLE,
                        texts::rawCannotOpen(uri, texts::kFileDoesNotExist));
}

// 104 when the file is there but no reader could read it, 103 when it is not.
[[noreturn]] void _throwReaderFailure(std::string const& uri, std::string const& message) {
  if (!_checkFileExists(uri)) _throwMissingFile(uri);
  throw TessivException(StatusCodes::IMAGE_NOT_DECODABLE, texts::rawCannotRead(uri, message));
}

// Refuses what no reader is to be given: a missing file (103, without trying
// the readers) and anything but a regular file (103 "Could not read image",
// as for every other image). A file that is there but cannot be opened goes
// on to the readers, whose messages say why.
void _checkLocalFile(std::string const& uri, std::string const& path) {
  switch (independent::RegularFile(path).state()) {
    case independent::RegularFile::State::missing:
      _throwMissingFile(uri);
    case independent::RegularFile::State::notRegular:
      throw TessivException(StatusCodes::IMAGE_NOT_READABLE, texts::cannotReadFile(path));
    default:
      break;
  }
}

ReaderResult _previewStep(std::unique_ptr<raw::RawReader> reader, std::uint32_t minPreviewDimension,
                          std::optional<std::uint32_t> minSquarePixels) {
  if (minSquarePixels) {
    auto [sizeStatus, size] = reader->getPreviewSize();
    if (!sizeStatus.ok()) return _failed(std::move(sizeStatus));
    if (static_cast<std::uint64_t>(size.first) * size.second < *minSquarePixels) {
      return _failed(raw::StatusResult(RawModuleStatusCodes::previewUnavailable, /*message=*/""));
    }
  }
  auto [status, bytes] = reader->readPreview(minPreviewDimension, /*maxPixelSize=*/0);
  if (!status.ok()) return _failed(std::move(status));
  auto [orientationStatus, orientation] = reader->getOrientation();
  if (!orientationStatus.ok()) return _failed(std::move(orientationStatus));
  return {std::move(status), std::move(bytes), _orientationValue(orientation)};
}

ReaderResult _developmentStep(std::unique_ptr<raw::RawReader> reader,
                              std::uint32_t minImageDimension) {
  auto [sizeStatus, size] = reader->getSize();
  if (!sizeStatus.ok()) return _failed(std::move(sizeStatus));
  // Too small is a property of the photo, not of the back end: no other
  // reader is tried.
  if (size.first < minImageDimension || size.second < minImageDimension) {
    throw TessivException(StatusCodes::IMAGE_TOO_SMALL,
                          texts::tooSmall(size.first, size.second, minImageDimension));
  }
  auto [status, bytes] = reader->developRaw();
  if (!status.ok()) return _failed(std::move(status));
  auto [orientationStatus, orientation] = reader->getOrientation();
  if (!orientationStatus.ok()) return _failed(std::move(orientationStatus));
  return {std::move(status), std::move(bytes), _orientationValue(orientation)};
}

cv::Mat _developImageRawModule(RawReaderFactory const& makeReader, std::string const& uri,
                               Region const& region, ImageProperties const& properties,
                               std::uint32_t minImageDimension, std::string const& type) {
  std::string const path = _localPathOf(uri);
  ReaderResult result = tryReaders(makeReader, _backEndsFor(type).development, path,
                                   [&](std::unique_ptr<raw::RawReader> reader) {
                                     return _developmentStep(std::move(reader), minImageDimension);
                                   });
  if (!result.status.ok()) _throwReaderFailure(uri, result.status.message);
  if (result.bytes.empty()) {
    throw TessivException(StatusCodes::IMAGE_NOT_DECODABLE,
                          texts::rawCannotRead(uri, texts::kDevelopRawEmpty));
  }
  // Developed images come in stored orientation: turn them by the caller's
  // orientation, or by the file's own when the caller gives none.
  ImageProperties turned = properties;
  if (turned.exifOrientation() == EXIF_ORIENTATION_UNDEFINED) {
    turned.setExifOrientation(static_cast<ExifOrientation>(result.orientation));
  }
  return _decodeImageOpencv(uri, result.bytes, /*previewOrientation=*/0, region, turned,
                            minImageDimension, std::nullopt, ".jpg");
}

}  // namespace

bool _initializeRawModule(std::string const& colorProfilesPath) {
  return raw::initialize(colorProfilesPath).ok();
}

cv::Mat _decodeRawImage(std::string const& type, std::string const& uri, Region const& region,
                        ImageProperties const& properties, std::uint32_t minImageDimension,
                        std::uint32_t minPreviewDimensionRaw, std::uint32_t minPreviewDimensionDng,
                        std::optional<std::uint32_t> minSquarePixels) {
  return _decodeRawImageWith(&raw::makeRawReader, type, uri, region, properties, minImageDimension,
                             minPreviewDimensionRaw, minPreviewDimensionDng, minSquarePixels);
}

cv::Mat _decodeRawImageWith(RawReaderFactory const& makeReader, std::string const& type,
                            std::string const& uri, Region const& region,
                            ImageProperties const& properties, std::uint32_t minImageDimension,
                            std::uint32_t minPreviewDimensionRaw,
                            std::uint32_t minPreviewDimensionDng,
                            std::optional<std::uint32_t> minSquarePixels) {
  std::string const path = _localPathOf(uri);
  _checkLocalFile(uri, path);
  std::uint32_t minPreviewDimension =
      type == ".dng" ? minPreviewDimensionDng : minPreviewDimensionRaw;
  if (minPreviewDimension == 0 || minSquarePixels) minPreviewDimension = 1;

  try {
    ReaderResult result = tryReaders(
        makeReader, _backEndsFor(type).preview, path, [&](std::unique_ptr<raw::RawReader> reader) {
          return _previewStep(std::move(reader), minPreviewDimension, minSquarePixels);
        });
    if (!result.status.ok()) {
      if (result.status.code == RawModuleStatusCodes::previewUnavailable) {
        throw TessivException(StatusCodes::PREVIEW_TOO_SMALL, texts::previewTooSmall(uri));
      }
      _throwReaderFailure(uri, result.status.message);
    }
    if (result.bytes.empty()) {
      throw TessivException(StatusCodes::IMAGE_NOT_DECODABLE,
                            texts::rawCannotRead(uri, texts::kReadPreviewEmpty));
    }
    return _decodeImageOpencv(uri, result.bytes, result.orientation, region, properties,
                              minImageDimension, minSquarePixels, ".jpg");
  } catch (TessivException const& e) {
    // A missing, too small or unreadable preview is no reason to give up: the
    // full image may still develop. A missing file or an undecodable preview
    // is.
    switch (e.statusCode()) {
      case StatusCodes::PREVIEW_TOO_SMALL:
      case StatusCodes::IMAGE_TOO_SMALL:
      case StatusCodes::IMAGE_NOT_DECODABLE:
        return _developImageRawModule(makeReader, uri, region, properties, minImageDimension, type);
      default:
        throw;
    }
  }
}

}  // namespace qor::tessiv::engine::image_handler::detail
