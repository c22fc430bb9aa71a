/*
 * Builds every message that image loading raises or logs: fixed texts as string_view constants,
 * and the rest as inline functions that splice URIs, paths, decoder names, status codes and sizes
 * into fixed wording. Raised texts begin with "ImageHandler:", while logs of a decode begin with
 * "ImageHandler::_decodeImage:". Region texts format their sizes through _pixels, which keeps
 * out-of-range doubles away from an undefined integer conversion.
 */
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "qor/independent/ClassicNumbers.hpp"

// Every text image loading raises, logs or prints, in one place. Callers build
// messages only through these helpers, so the wording stays identical across
// the OpenCV and RAW paths.
namespace qor::tessiv::engine::image_handler::texts {

// The key that _logInfo files every image-loading log line under.
inline constexpr std::string_view kLogKey = "tessiv_log";

inline constexpr std::string_view kCurlEnvironmentFailed = "libcURL: failed to set up environment";
// Raised with INVALID_ARGUMENT by the RegisteredImage loader and by computeFileHash when the image
// has no file URI.
inline constexpr std::string_view kNoFileUri =
    "ImageHandler: RegisteredImage must contain a file URI";
// Raised with NOT_IMPLEMENTED when loadResource meets an ImageBase that is neither registered nor
// unregistered.
inline constexpr std::string_view kNotImplementedForType =
    "ImageHandler: loadResource not implemented for this type!";
inline constexpr std::string_view kFetchSetUpFailed =
    "ImageHandler: could not initialize resource fetching";
inline constexpr std::string_view kReadPreviewEmpty = "readPreview returned empty buffer";
inline constexpr std::string_view kDevelopRawEmpty = "developRaw returned empty buffer";
inline constexpr std::string_view kFileDoesNotExist = "file does not exist";

// Puts the text between double quotes, so a URI with spaces stays readable and an empty one shows
// as a bare pair of quotes.
inline std::string quoted(std::string const& text) { return "\"" + text + "\""; }

inline std::string rawInitializeFailed(std::string const& folder) {
  return "ImageHandler: Initialization of Raw-Module failed with colorProfilesPath: " +
         quoted(folder);
}
// The text fetchResource documents for its failures; the URI is quoted here, while the decoder
// texts append it bare.
inline std::string fetchFailed(std::string const& uri) {
  return "ImageHandler: could not fetch resource: " + quoted(uri);
}
// Used by the UnregisteredImage loader, which appends the caught exception's what() after the
// quoted URI.
inline std::string fetchFailedWithException(std::string const& uri, std::string const& what) {
  return "ImageHandler: could not fetch resource (exception): " + quoted(uri) + ": " + what;
}
inline std::string cannotOpenFile(std::string const& path) {
  return "ImageHandler: Could not open image file: " + path;
}
// Takes a local path, not a URI: computeFileHash passes the path its file URI names.
inline std::string cannotReadFile(std::string const& path) {
  return "ImageHandler: Could not read image: " + path;
}
// Raised with NOT_IMPLEMENTED when bytes in memory have a type that only the RAW module reads.
inline std::string imageDataNeedsOpencvFormat(std::string const& uri) {
  return "ImageHandler: Could not decode image from image data with Raw-Module. Image data is "
         "supported for OpenCV formats only: " +
         uri;
}
inline std::string cannotDecode(std::string const& uri) {
  return "ImageHandler: Could not decode image: " + uri;
}
// Columns come first: a 6000 x 4000 photo decoded in 85 ms ends its line with "size 6000 x 4000 in
// 85 ms".
inline std::string decodedLog(std::string const& uri, int columns, int rows, long long ms) {
  return "ImageHandler::_decodeImage: Decoded image " + quoted(uri) + " size " +
         std::to_string(columns) + " x " + std::to_string(rows) + " in " + std::to_string(ms) +
         " ms";
}

// The decoder wrapping: `decoder` is "OpenCV" or "Raw-Module" in log lines,
// `shortName` is "opencv" or "Raw-Module" in raised texts.
inline std::string failedLogPrefix(std::string const& uri, std::string const& decoder) {
  // The shared start of the three failure log lines, so they differ only in how the exception is
  // described.
  return "ImageHandler::_decodeImage: Failed to decode image " + quoted(uri) + " with " + decoder;
}
inline std::string failedLogEngine(std::string const& uri, std::string const& decoder,
                                   unsigned code, std::string const& description) {
  // Example: code 103 with description "x" appends " (TessivException 103): x" to the prefix.
  return failedLogPrefix(uri, decoder) + " (TessivException " + std::to_string(code) +
         "): " + description;
}
inline std::string failedLogException(std::string const& uri, std::string const& decoder,
                                      std::string const& what) {
  return failedLogPrefix(uri, decoder) + " (exception): " + what;
}
inline std::string failedLogNonstandard(std::string const& uri, std::string const& decoder) {
  return failedLogPrefix(uri, decoder) + " (nonstandard exception)";
}
inline std::string decoderFailed(std::string const& uri, std::string const& shortName,
                                 std::string const& what) {
  // The URI is appended bare and the exception text follows ". reason: "; shortName "opencv" gives
  // "Could not decode image (opencv): ".
  return "ImageHandler: Could not decode image (" + shortName + "): " + uri + ". reason: " + what;
}
inline std::string decoderFailedNonstandard(std::string const& uri, std::string const& shortName) {
  return "ImageHandler: Could not decode image (" + shortName + ", nonstandard exception): " + uri;
}

// A region the region check refuses: the photo decoded, the crop does not
// fit it. `reason` is the check's own text.
inline std::string refusedCropLog(std::string const& uri, unsigned code,
                                  std::string const& reason) {
  // Carries the status code as a number, so the log shows which code the caller receives for the
  // refused crop.
  return "ImageHandler::_decodeImage: Refused the crop of image " + quoted(uri) +
         " (TessivException " + std::to_string(code) + "): " + reason;
}
inline std::string refusedCrop(std::string const& uri, std::string const& reason) {
  return "ImageHandler: Refused the crop of image: " + uri + ". reason: " + reason;
}

inline std::string opencvGaveNoImage(std::string const& type) {
  return "ImageHandler: Could not decode image (opencv): type " + type;
}
inline std::string tooSmall(long long columns, long long rows, unsigned minimum) {
  return "ImageHandler: Image is too small (" + std::to_string(columns) + " x " +
         std::to_string(rows) + "). Minimum size is " + std::to_string(minimum) + ".";
}
// Shares its wording with tooSmall up to the minimum; only the label differs: a side length there,
// a pixel count here.
inline std::string tooFewPixels(long long columns, long long rows, unsigned minimum) {
  return "ImageHandler: Image is too small (" + std::to_string(columns) + " x " +
         std::to_string(rows) + "). Minimum square pixel size is " + std::to_string(minimum) + ".";
}
// Takes unsigned long long, so a product of sides and a large pixel limit print whole.
inline std::string tooManyPixels(unsigned long long columns, unsigned long long rows,
                                 unsigned long long maximum) {
  return "ImageHandler: Image is too large (" + std::to_string(columns) + " x " +
         std::to_string(rows) + "). Maximum pixel count is " + std::to_string(maximum) + ".";
}
// A photo's region refused before it is cut; sizes are in pixels.
inline constexpr std::string_view kRegionNotFinite =
    "ImageHandler: the region has a value that is not a finite number";
// A side in whole pixels (truncated); one beyond the range of long long (a
// region far past the photo) as the number it is, since converting it to an
// integer would be undefined.
inline std::string _pixelCount(double pixels) {
  // 0x1p63 is 2^63, and any magnitude below it fits long long, so the cast truncates toward zero:
  // 12.9 gives "12" and -0.7 gives "0". NaN fails the comparison and goes to generalText, as
  // infinities and huge values do.
  if (std::fabs(pixels) < 0x1p63) return std::to_string(static_cast<long long>(pixels));
  return independent::generalText(pixels);
}
inline std::string _pixels(double columns, double rows) {
  // Width first, then height, as in "12 x 8".
  return _pixelCount(columns) + " x " + _pixelCount(rows);
}
inline std::string regionTooLarge(double width, double height, int columns, int rows) {
  // The region's sizes are doubles and the photo's are ints; both go through _pixels, and the ints
  // widen to double exactly.
  return "ImageHandler: the region (" + _pixels(width, height) + ") is larger than the photo (" +
         _pixels(columns, rows) + ")";
}
inline std::string regionNegativeSide(double width, double height) {
  return "ImageHandler: the region (" + _pixels(width, height) + ") has a side below zero";
}
inline std::string regionThinnerThanPixel(double width, double height) {
  return "ImageHandler: the region (" + _pixels(width, height) + ") is thinner than a pixel";
}
// Only the photo's size is reported, since a region wholly outside has no overlap to describe.
inline std::string regionOutside(int columns, int rows) {
  return "ImageHandler: the region lies outside the photo (" + _pixels(columns, rows) + ")";
}
inline std::string regionTooManyPixels(double width, double height, unsigned long long maximum) {
  // The sizes are those of the image the cut would make, which may be the turned or enclosing
  // rectangle rather than the region itself.
  return "ImageHandler: cutting the region makes an image of " + _pixels(width, height) +
         ", more than " + std::to_string(maximum) + " pixels";
}

inline std::string unexpectedDepth(int depth) {
  // A warning, not an error: the wording says the matrix is converted to 8 bits, and depth is
  // OpenCV's numeric depth code.
  return "ImageHandler: warning: converting image matrix with unexpected depth " +
         std::to_string(depth) + " to 8bit.";
}

inline std::string previewTooSmall(std::string const& uri) {
  // The URI goes in unquoted here, unlike in the two RAW texts below.
  return "ImageHandler: Embedded preview in file " + uri + " is too small (raw-module)";
}
inline std::string rawCannotRead(std::string const& uri, std::string_view message) {
  // The library's message arrives as a string_view and is copied into the result, so it need not
  // outlive the call.
  return "ImageHandler: Could not read image " + quoted(uri) +
         " (raw-module): " + std::string(message);
}
inline std::string rawCannotOpen(std::string const& uri, std::string_view message) {
  return "ImageHandler: Could not open image " + quoted(uri) +
         " (raw-module): " + std::string(message);
}

}  // namespace qor::tessiv::engine::image_handler::texts
