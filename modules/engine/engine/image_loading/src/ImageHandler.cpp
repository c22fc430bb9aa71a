/*
 * Turns an image record into a decoded OpenCV matrix. loadResource dispatches on the record's kind
 * and gets the bytes: none for a file URI, which the decoder reads itself, and a network fetch
 * otherwise. _decodeImage then picks OpenCV or the RAW module, going by the server's content type
 * first and the URI's extension second. _wrapDecoder runs the chosen decoder and maps each failure
 * it catches onto TessivException, logging it under the image-loading key. initialize sets up the
 * RAW module with a colour-profile folder.
 */
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "ImageDecoding.hpp"
#include "ImageLoadingTexts.hpp"
#include "qor/independent/Ascii.hpp"
#include "qor/independent/FileUri.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ResourceFetch.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::image_handler {

using error_handling::StatusCodes;
using error_handling::TessivException;
using namespace detail;

namespace {

// Every log line of this file goes out as information at indent 0, under the key kLogKey.
void _logInfo(std::string const& text) {
  logging::log(text, std::string(texts::kLogKey), /*indent=*/0, logging::LogMsgType::Info);
}

// Callers skip _loadResource for these URIs, so the bytes stay empty and the decoder opens the
// file itself.
bool _isInternalUri(std::string const& uri) { return independent::isFileUri(_trim(uri)); }

// (content type, bytes) of a file URI read from disk or of any other URI
// fetched over the network.
std::pair<std::string, Bytes> _loadResource(std::string const& rawUri) {
  // Trimmed first, so white space around a URI neither hides the file scheme nor reaches the
  // fetch.
  std::string const uri = _trim(rawUri);
  if (independent::isFileUri(uri)) {
    return {std::string(), _loadIntraResource(independent::fileUriToPath(uri))};
  }
  // Fetch failures leave here exactly as fetchResource throws them; only the UnregisteredImage
  // overload rewraps them.
  FetchedResource fetched = fetchResource(uri);
  return {std::move(fetched.contentType), std::move(fetched.bytes)};
}

// Image types that a server names by content type; the exact text must match.
std::string _typeOfContentType(std::string const& contentType) {
  // The match is exact and case-sensitive: "image/jpeg; charset=binary" or "Image/JPEG" give an
  // empty type, and the caller falls back to the URI's extension. These types carry no dot; they
  // only choose OpenCV and name the image in texts.
  static constexpr std::pair<char const*, char const*> kTable[] = {
      {"image/jpeg", "jpg"},  {"image/png", "png"},   {"image/bmp", "bmp"},
      {"image/tiff", "tiff"}, {"image/webp", "webp"},
  };
  for (auto const& [key, type] : kTable) {
    if (contentType == key) return type;
  }
  return std::string();
}

// Compares against dotted, lower-case extensions, so it expects _extensionOfUri's output; a
// dotless "jpg" from a content type would not match, which is why _decodeImage tests
// typeFromContent separately.
bool _isOpencvExtension(std::string const& type) {
  static constexpr char const* kExtensions[] = {".bmp",  ".jpg", ".jpeg", ".jpe",
                                                ".jfif", ".png", ".pgm",  ".webp"};
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](char const* extension) { return type == extension; });
}

// The lower-cased extension, dot included, of the URI's last path element;
// for http(s) URIs the query is cut off first (a fragment is not).
std::string _extensionOfUri(std::string uri) {
  if (uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0) {
    uri = uri.substr(0, uri.find('?'));
  }
  // With no '/', find_last_of gives npos and npos + 1 wraps to 0, so the whole text is the name; a
  // name without a dot gives an empty type.
  std::string const name = uri.substr(uri.find_last_of('/') + 1);
  std::size_t const dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : independent::toLowerAscii(name.substr(dot));
}

// Runs one decoder and turns every failure into the engine exception: engine
// exceptions pass unchanged, a region the region check refuses becomes 110 as
// a refused crop (the code of a bad crop), anything else becomes 110 as a
// failed decode. Each failure is logged as what it is.
template <class Decode>
cv::Mat _wrapDecoder(std::string const& uri, std::string const& decoder,
                     std::string const& shortName, Decode&& decode) {
  // RegionRefused is an invalid_argument, so its handler must come before the std::exception one,
  // or a refused crop would be reported as a failed decode; the TessivException handler likewise
  // keeps engine codes from being rewrapped.
  try {
    return decode();
  } catch (RegionRefused const& e) {
    _logInfo(texts::refusedCropLog(uri, StatusCodes::UNSUPPORTED_PIXEL_TYPE, e.what()));
    throw TessivException(StatusCodes::UNSUPPORTED_PIXEL_TYPE, texts::refusedCrop(uri, e.what()));
  } catch (TessivException const& e) {
    _logInfo(texts::failedLogEngine(uri, decoder, e.statusCode(), e.description()));
    // Rethrown as is, so the decoder's own status code and text reach the caller.
    throw;
  } catch (std::exception const& e) {
    _logInfo(texts::failedLogException(uri, decoder, e.what()));
    throw TessivException(StatusCodes::UNSUPPORTED_PIXEL_TYPE,
                          texts::decoderFailed(uri, shortName, e.what()));
  } catch (...) {
    // A nonstandard throw carries no text, so only the URI and the decoder name are reported.
    _logInfo(texts::failedLogNonstandard(uri, decoder));
    throw TessivException(StatusCodes::UNSUPPORTED_PIXEL_TYPE,
                          texts::decoderFailedNonstandard(uri, shortName));
  }
}

cv::Mat _decodeImage(std::string const& rawUri, Bytes const& bytes,
                     ImageProperties const& properties, Region const& region,
                     std::string const& contentType, std::uint32_t minImageDimension,
                     std::uint32_t minPreviewDimensionRaw, std::uint32_t minPreviewDimensionDng,
                     std::optional<std::uint32_t> minSquarePixels) {
  std::string const uri = _trim(rawUri);
  // The server's content type wins over the extension: with a type from the table, the bytes go to
  // OpenCV even when the URI ends in a RAW extension.
  std::string type = _typeOfContentType(contentType);
  bool const typeFromContent = !type.empty();
  if (!typeFromContent) type = _extensionOfUri(uri);

  // Timing starts after any fetch, so the logged milliseconds cover decoding alone.
  auto const start = std::chrono::steady_clock::now();
  cv::Mat result;
  if (typeFromContent || _isOpencvExtension(type)) {
    result = _wrapDecoder(uri, "OpenCV", "opencv", [&] {
      // previewOrientation is 0 because no RAW reader has turned these bytes, and minSquarePixels
      // is not applied on this path.
      return _decodeImageOpencv(uri, bytes, /*previewOrientation=*/0, region, properties,
                                minImageDimension, std::nullopt, type);
    });
  } else if (!bytes.empty()) {
    // The RAW module takes only the URI, never bytes, so bytes in memory (fetched or supplied with
    // the record) in a type only it reads stop here; a remote ".nef" without a known content type
    // is one example.
    throw TessivException(StatusCodes::NOT_IMPLEMENTED, texts::imageDataNeedsOpencvFormat(uri));
  } else {
    result = _wrapDecoder(uri, "Raw-Module", "Raw-Module", [&] {
      return _decodeRawImage(type, uri, region, properties, minImageDimension,
                             minPreviewDimensionRaw, minPreviewDimensionDng, minSquarePixels);
    });
  }
  // A decoder may return an empty matrix without throwing; that is reported as undecodable rather
  // than passed on.
  if (result.empty()) {
    throw TessivException(StatusCodes::IMAGE_NOT_DECODABLE, texts::cannotDecode(uri));
  }
  auto const elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  _logInfo(texts::decodedLog(uri, result.cols, result.rows, elapsed.count()));
  return result;
}

}  // namespace

void initialize(std::string const& colorProfilesPath) {
  // A false answer, for instance when the module refuses the folder, becomes INVALID_ARGUMENT
  // naming the folder.
  if (!_initializeRawModule(colorProfilesPath)) {
    throw TessivException(StatusCodes::INVALID_ARGUMENT,
                          texts::rawInitializeFailed(colorProfilesPath));
  }
}

cv::Mat loadResource(RegisteredImage const& image, std::uint32_t minImageDimension,
                     std::uint32_t minPreviewDimensionRaw, std::uint32_t minPreviewDimensionDng,
                     std::optional<std::uint32_t> minSquarePixels) {
  if (!image.hasFileUri())
    throw TessivException(StatusCodes::INVALID_ARGUMENT, std::string(texts::kNoFileUri));
  std::string const& uri = image.fileUri();
  std::pair<std::string, Bytes> resource;
  // For a file URI the content type and bytes stay empty, so _decodeImage chooses the decoder by
  // extension and the decoder reads the file.
  if (!_isInternalUri(uri)) resource = _loadResource(uri);
  // Registered photos are analysed whole and upright as stored, whatever the
  // record carries.
  return _decodeImage(uri, resource.second, ImageProperties(), nullptr, resource.first,
                      minImageDimension, minPreviewDimensionRaw, minPreviewDimensionDng,
                      minSquarePixels);
}

cv::Mat loadResource(UnregisteredImage const& image, std::uint32_t minImageDimension,
                     std::uint32_t minPreviewDimensionRaw, std::uint32_t minPreviewDimensionDng,
                     std::optional<std::uint32_t> minSquarePixels) {
  std::string const& uri = image.fileUri();
  // Bytes supplied with the record take precedence over its URI, which then only names the image
  // and gives its extension; no content type is known, so non-empty bytes with an extension OpenCV
  // does not read end in NOT_IMPLEMENTED.
  if (image.hasImageData()) {
    return _decodeImage(uri, image.imageData(), image.imageProperties(), image.imageRegion(),
                        std::string(), minImageDimension, minPreviewDimensionRaw,
                        minPreviewDimensionDng, minSquarePixels);
  }
  std::pair<std::string, Bytes> resource;
  if (!_isInternalUri(uri)) {
    try {
      resource = _loadResource(uri);
    } catch (std::exception const& e) {
      throw TessivException(StatusCodes::IMAGE_NOT_READABLE,
                            texts::fetchFailedWithException(uri, e.what()));
    }
  }
  // Here the record's properties and region are honoured, unlike for registered photos.
  return _decodeImage(uri, resource.second, image.imageProperties(), image.imageRegion(),
                      resource.first, minImageDimension, minPreviewDimensionRaw,
                      minPreviewDimensionDng, minSquarePixels);
}

cv::Mat loadResource(ImageBase const& image, std::uint32_t minImageDimension,
                     std::uint32_t minPreviewDimensionRaw, std::uint32_t minPreviewDimensionDng,
                     std::optional<std::uint32_t> minSquarePixels) {
  // Registered is tried first, so an object of both kinds loads as registered; any other ImageBase
  // kind ends in NOT_IMPLEMENTED.
  if (auto const* registered = dynamic_cast<RegisteredImage const*>(&image)) {
    return loadResource(*registered, minImageDimension, minPreviewDimensionRaw,
                        minPreviewDimensionDng, minSquarePixels);
  }
  if (auto const* unregistered = dynamic_cast<UnregisteredImage const*>(&image)) {
    return loadResource(*unregistered, minImageDimension, minPreviewDimensionRaw,
                        minPreviewDimensionDng, minSquarePixels);
  }
  throw TessivException(StatusCodes::NOT_IMPLEMENTED, std::string(texts::kNotImplementedForType));
}

}  // namespace qor::tessiv::engine::image_handler
