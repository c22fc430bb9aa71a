/*
 * Draws numbered outlines of a registered photo's frontal faces onto an input image and writes the
 * result as a JPEG to an output path. handleRequest first refuses an output path that names the
 * live database, or anything other than nothing or a regular file of this user. It then reads the
 * input through _readImage and decodes it only when its declared size is within the pixel limit.
 * It draws each face with sizes from faceDrawingSizes and replaces the output through
 * _writeReplacing. Face regions come as fractions of the image, since they are multiplied by its
 * width and height.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerDrawPhotoFaceRegions.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "SearchHandlerTexts.hpp"
#include "qor/independent/RegularFile.hpp"
#include "qor/independent/WriteTarget.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/raw/ImageLimits.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace {

// OpenCV colours in BGR order with zero alpha: _green sets only the second channel, and _white
// sets all three.
cv::Scalar const _green(0, 255, 0, 0);
cv::Scalar const _white(255, 255, 255, 0);

// std::lround rounds halves away from zero, so float positions land on the nearest pixel.
int _nearest(double value) { return static_cast<int>(std::lround(value)); }

// Draws the four corners as one closed anti-aliased contour; index -1 draws every contour in the
// list, here only one.
void _drawRotatedRect(cv::Mat& image, cv::RotatedRect const& rect, cv::Scalar const& colour,
                      int thickness) {
  cv::Point2f corners[4];
  rect.points(corners);
  std::vector<std::vector<cv::Point>> contour(1);
  for (cv::Point2f const& corner : corners) {
    contour[0].emplace_back(_nearest(corner.x), _nearest(corner.y));
  }
  cv::drawContours(image, contour, -1, colour, thickness, cv::LINE_AA);
}

// The whole file, read through a descriptor that only a regular file opens;
// larger files than the process decodes are refused unread.
std::vector<unsigned char> _readImage(std::string const& path) {
  qor::independent::RegularFile const file(path);
  if (!file.isOpen()) throw std::runtime_error(std::string(texts::kCouldNotOpen));
  std::uint64_t const size = file.size();
  // Checked before the buffer is allocated, so an oversized file never gets a buffer of its size.
  if (size > qor::raw::kMaxEncodedBytes)
    throw std::runtime_error(std::string(texts::kCouldNotRead));
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  std::size_t read = 0;
  try {
    read = file.readAt(/*position=*/0, bytes.data(), bytes.size());
  } catch (std::exception const&) {
    throw std::runtime_error(std::string(texts::kCouldNotRead));
  }
  // A short read is an error that names both counts, for example only 100 of 200 bytes read.
  if (read < bytes.size()) {
    throw std::runtime_error(std::string(texts::kOnly) + std::to_string(read) +
                             std::string(texts::kOf) + std::to_string(size) +
                             std::string(texts::kBytesRead));
  }
  return bytes;
}

// Writes `bytes` to a new file of a unique name beside `target`, readable by
// this user only, and renames it over `target`: a failure leaves the target
// as it was and no partial file.
void _writeReplacing(std::string const& target, std::vector<unsigned char> const& bytes) {
  std::filesystem::path const path(target);
  // Example: target out/a.jpg gives out/.a.jpg.XXXXXX, and a bare a.jpg gives ./.a.jpg.XXXXXX; the
  // temporary file is in the target's directory, so the rename stays within one filesystem.
  std::string pattern =
      (path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path()) /
      ("." + path.filename().string() + ".XXXXXX");
  // mkstemp fills in the X's in place, which is why pattern must be a mutable string, and creates
  // the file with owner-only permissions.
  int const descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) throw std::runtime_error(std::string(texts::kCouldNotOpenToWrite));
  ::close(descriptor);
  try {
    // The descriptor is already closed, so the file is reopened by name and truncated.
    std::ofstream out(pattern, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(std::string(texts::kCouldNotOpenToWrite));
    out.write(reinterpret_cast<char const*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // close flushes the stream, and the check after it catches a write that failed only on flush.
    if (!out) throw std::runtime_error(std::string(texts::kCouldNotWrite));
    std::filesystem::rename(pattern, target);
  } catch (std::filesystem::filesystem_error const&) {
    std::remove(pattern.c_str());
    throw std::runtime_error(std::string(texts::kCouldNotWrite));
  } catch (...) {
    std::remove(pattern.c_str());
    throw;
  }
}

}  // namespace

// Every size follows the longer side s and is at least 1. Example: a 4000×3000 image gives base
// 12, outline 6, middleOutline 3, numberThickness 8 and largestFontScale 12; a 200×100 image gives
// 1, 1, 1, 1 and 0.6.
FaceDrawingSizes faceDrawingSizes(int width, int height) {
  int const s = std::max(width, height);
  FaceDrawingSizes sizes;
  sizes.base = std::max(_nearest(s * 0.003), 1);
  sizes.outline = std::max(sizes.base / 2, 1);
  sizes.middleOutline = std::max(sizes.base / 4, 1);
  sizes.numberThickness = std::max(_nearest(s * 0.002), 1);
  sizes.largestFontScale = static_cast<float>(s) / 100.0F * 0.3F;
  return sizes;
}

std::unique_ptr<BaseResponse> RequestHandlerDrawPhotoFaceRegions::handleRequest(
    DrawPhotoFaceRegionsRequest const& request) {
  checkInitialized();
  {
    // The status is read under its mutex, and the check runs before any file is read or written.
    std::lock_guard<std::mutex> lock(*statusMutex_);
    if (namesLiveDatabase(*status_, request.outputImagePath())) {
      throw std::runtime_error(std::string(texts::kLiveDatabaseTarget) + request.outputImagePath());
    }
  }
  // Only nothing or a regular file of this user is ever replaced.
  if (!independent::mayReplaceWith(request.outputImagePath())) {
    throw std::runtime_error(std::string(texts::kNotARegularTarget) + request.outputImagePath());
  }
  // A photo the engine does not hold has no faces to draw: nothing is written.
  RegisteredPhoto registered = registeredPhoto(request, request.photoId(), getName());
  if (registered.refusal) return std::move(registered.refusal);
  auto const faces = common_requests::getFrontalFaceRegions(customIdOf(request.photoId()));
  std::vector<unsigned char> const bytes = _readImage(request.inputImagePath());
  // The size comes from the encoded header, so an image with no readable size or with too many
  // pixels is never decoded and ends as empty below.
  auto const declared = qor::raw::declaredImageSize(bytes.data(), bytes.size());
  cv::Mat image;
  if (declared && qor::raw::isWithinPixelLimit(*declared)) {
    image = cv::imdecode(bytes, cv::IMREAD_COLOR);
  }
  if (image.empty()) throw std::runtime_error(std::string(texts::kDecodeEmpty));

  FaceDrawingSizes const sizes = faceDrawingSizes(image.cols, image.rows);
  auto const w = static_cast<float>(image.cols);
  auto const h = static_cast<float>(image.rows);
  // Labels follow the index i, offset by the request's first label number, not the photo id.
  for (std::size_t i = 0; i < faces.size(); ++i) {
    cv::RotatedRect const& face = faces[i].second;
    // Centre and size are scaled from fractions to pixels; the angle is kept as given.
    cv::RotatedRect rect(cv::Point2f(face.center.x * w, face.center.y * h),
                         cv::Size2f(face.size.width * w, face.size.height * h), face.angle);
    // Taken before the rings grow, so the label is placed against the face itself.
    cv::Rect const bounds = rect.boundingRect();
    _drawRotatedRect(image, rect, _green, sizes.outline);
    // Three rings: green at the face, white two outlines wider, then green three outlines wider
    // again. Example: with outline 6, a 100-pixel face gets rings of 100, 112 and 130 pixels.
    rect.size.width += 2.0F * sizes.outline;
    rect.size.height += 2.0F * sizes.outline;
    _drawRotatedRect(image, rect, _white, sizes.middleOutline);
    rect.size.width += 3.0F * sizes.outline;
    rect.size.height += 3.0F * sizes.outline;
    _drawRotatedRect(image, rect, _green, sizes.outline);

    std::string const number = std::to_string(i + request.firstLabelNumber());
    // The outer ring's width caps the font scale: a 130-pixel ring gives 130 / 10 × 0.25 = 3.25,
    // below a largestFontScale of 12.
    float const scale = std::min(sizes.largestFontScale, rect.size.width / 10.0F * 0.25F);
    int const textHeight = 3 * sizes.base + _nearest(scale * 22.5);
    // A label that would rise above the top edge goes below the face instead. Example: base 12 and
    // scale 3.25 give textHeight 36 + 73 = 109, so a face at y 50 gets its label at 50 + 109 + its
    // height.
    int const y = bounds.y - textHeight < 0 ? bounds.y + textHeight + bounds.height
                                            : bounds.y - 6 * sizes.base;
    // The allowance depends on i, so it doubles from the eleventh face whatever the first label
    // number is.
    int const digitWidth = i < 10 ? 18 : 36;
    // Centres the label horizontally over the face bounds.
    int const x = bounds.x + bounds.width / 2 - _nearest(digitWidth * scale) / 2;
    // With bottomLeftOrigin false, (x, y) is the bottom-left of the text and the image origin is
    // at the top left.
    cv::putText(image, number, cv::Point(x, y), cv::FONT_HERSHEY_DUPLEX, scale, _green,
                sizes.numberThickness, cv::LINE_AA, /*bottomLeftOrigin=*/false);
  }
  // The JPEG is encoded fully in memory, so an encoding failure leaves the output file untouched.
  std::vector<unsigned char> jpeg;
  if (!cv::imencode(".jpg", image, jpeg))
    throw std::runtime_error(std::string(texts::kCouldNotEncode));
  _writeReplacing(request.outputImagePath(), jpeg);
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler
