#include "qor/algorithms/face/FaceRegions.hpp"

#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/misc/ImagePreprocessing.hpp"

namespace qor::algorithms::face {

namespace {

// The scale at which a letterbox to `target` takes a picture of `size`, as
// misc::resize's FILL computes it: the longer side decides.
double _letterboxScale(cv::Size2f const& size, cv::Size const& target) {
  return size.width > size.height ? target.width / static_cast<double>(size.width)
                                  : target.height / static_cast<double>(size.height);
}

// `box` (pixels of `photo`) cut out upright and scaled by `scale` in one
// pass over the pixels it covers: output pixel (x, y) takes the photo at
// the point the cut-out's pixel ((x + 0.5) / scale - 0.5, ...) lies on, as
// a linear resize of the full-resolution cut-out would take it. Black
// outside the photo.
cv::Mat _scaledCutOut(cv::Mat const& photo, cv::RotatedRect const& box, double scale) {
  double const radians = box.angle * CV_PI / 180.0;
  double const ux = std::cos(radians);
  double const uy = std::sin(radians);
  double const step = 1.0 / scale;
  // From the cut-out's first pixel centre to the box's centre, in pixels
  // of the full-resolution cut-out along its own axes.
  double const along = 0.5 * step - 0.5 - (box.size.width - 1.0) / 2.0;
  double const across = 0.5 * step - 0.5 - (box.size.height - 1.0) / 2.0;
  cv::Matx23d const toPhoto(ux * step, -uy * step, box.center.x + along * ux - across * uy,
                            uy * step, ux * step, box.center.y + along * uy + across * ux);
  cv::Mat cut;
  cv::warpAffine(photo, cut, toPhoto,
                 cv::Size(cvRound(box.size.width * scale), cvRound(box.size.height * scale)),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return cut;
}

// The letterbox scale `input` would shrink a cut-out of `size` by; 0 when
// it would not shrink it (or is no letterbox).
double _shrinkingScale(cv::Size2f const& size, misc::ImagePreprocessor const* input) {
  auto const* const resize = dynamic_cast<misc::Resize const*>(input);
  if (resize == nullptr || resize->method() != misc::ResizeMethod::FILL) return 0.0;
  if (!(size.width >= 1.0f) || !(size.height >= 1.0f)) return 0.0;
  double const scale = _letterboxScale(size, resize->size());
  return scale < 1.0 ? scale : 0.0;
}

}  // namespace

std::shared_ptr<segmentation::FaceImageRegion const> expectFaceRegion(
    std::shared_ptr<segmentation::ImageRegion const> const& region, std::string const& owner) {
  auto face = std::dynamic_pointer_cast<segmentation::FaceImageRegion const>(region);
  if (!face) {
    throw std::runtime_error(owner + ": Expected face image region from face segmenter!");
  }
  return face;
}

cv::Mat cutOut(cv::Mat const& photo, cv::RotatedRect const& box,
               misc::ImagePreprocessor const* input) {
  double const scale = _shrinkingScale(box.size, input);
  if (scale > 0.0) return _scaledCutOut(photo, box, scale);
  return ip::regionOfInterest(photo, box, 1.0f).first;
}

Face faceOf(segmentation::FaceImageRegion const& region, cv::Mat const& photo,
            misc::ImagePreprocessor const* input) {
  cv::RotatedRect const box(cv::Point2f(region.getCenter().first, region.getCenter().second),
                            cv::Size2f(region.getWidth(), region.getHeight()), region.getAngle());
  cv::RotatedRect const pixels = region.getPixelRectangle(photo);
  double const scale = _shrinkingScale(pixels.size, input);
  return Face(region.getLocalIndex(), box,
              scale > 0.0 ? _scaledCutOut(photo, pixels, scale) : region.getRoi(photo),
              region.getRegionType() == segmentation::FACE_REGION_0);
}

}  // namespace qor::algorithms::face
