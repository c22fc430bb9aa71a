#pragma once

// The one decoded photo handed to every plug-in call. Plug-ins ask it for the
// picture at the size, resize method and colour space their network wants;
// the wrapper keeps every resized or converted copy it makes and answers later
// requests from them when it can. Segmenters append their regions to it.
//
// The order of the virtual operations and of the fields is shared by the
// engine and every plug-in library (all are built from this one header).
//
// Not thread-safe: getImage and the other non-const operations change the
// wrapper, so one wrapper is used by one thread at a time. Returned images
// are cv::Mat headers sharing pixels with a stored copy or the full image;
// callers must not write into them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace qor::algorithms::segmentation {
class ImageRegion;
}

namespace qor::algorithms::misc {

/// Colour space of an image. The network configuration names BGR, RGB and
/// GRAY "bgr", "rgb" and "gray"; NONE in a request means "keep what the
/// source has". A stored copy never has NONE.
enum class ColorSpace : std::int32_t {
  NONE = 0,
  BGR = 1,
  RGB = 2,
  GRAY = 3,
};

/// How `resize` reaches the target size, and which stored copies may serve a
/// request (see ImageWrapper::isResizeMethodCompatible). The network
/// configuration names SQUASH "squash", FILL "fill" and OVERFLOW "overflow".
enum class ResizeMethod : std::int32_t {
  DEFAULT = 0,                  // exactly W x H, bilinear; any stored copy may serve it
  PLAIN = 1,                    // exactly W x H, bilinear
  SQUASH = 2,                   // exactly W x H, bilinear
  STRICT_SQUASH = 3,            // exactly W x H, bilinear; served only by its own copies
  SQUASH_FOR_FILL = 4,          // exactly W x H, bilinear
  FILL = 5,                     // letterbox: longer side fits, black padding to W x H
  HIGH_QUALITY = 6,             // exactly W x H by resizeHQ
  OVERFLOW = 7,                 // cover: both sides >= target, aspect kept, bilinear
  OVERFLOW_HIGH_QUALITY = 8,    // cover by resizeHQ
  OVERFLOW_PILLOW_BICUBIC = 9,  // cover by Pillow-compatible bicubic resampling
  PILLOW_BILINEAR = 10,         // exactly W x H, Pillow-compatible bilinear
  PILLOW_BICUBIC = 11,          // exactly W x H, Pillow-compatible bicubic
};

/// Where getImage may take its source from. Every value other than
/// FULL_IMAGE is treated like BEST_STORED_COPY.
enum class ResizeSource : std::int32_t {
  FULL_IMAGE = 2,        // made from the full image
  BEST_STORED_COPY = 3,  // the smallest adequate stored copy may serve as source
};

/// One stored copy of the wrapper.
struct ResizedImage {
  cv::Mat image;
  ResizeMethod resizeMethod;  // the method it was made with
  ResizeSource sourceKind;    // FULL_IMAGE or BEST_STORED_COPY (made from another copy)
  ColorSpace colorSpace;      // never NONE
  bool upscaled;              // wider or taller than the image it was made from
};

/// A face's landmarks as a plug-in fitted them on the full-size photo with
/// the landmark model file `model` from the rectangle `from`, and the
/// rectangle aligned on them.
struct FaceFit {
  std::string model;
  cv::RotatedRect from;
  cv::RotatedRect aligned;
  std::vector<cv::Point> landmarks;
};

/// Why a plug-in left a face of the photo out of what it answers.
enum class FaceLeftOut : std::int32_t {
  FITTED_FAR_OFF = 1,  // the landmark model fitted the face far from its box
  EMPTY_PICTURE = 2,   // the face's picture cut from the photo holds no pixel
};

/// A face a plug-in left out of what it answers for the photo, while the
/// photo keeps everything else: the plug-in's name, the face region's
/// global index (0 for a face given no region), the face's upright bounds
/// relative to the photo's width and height (as regions give theirs), and
/// why.
struct LeftOutFace {
  std::string plugin;
  int regionIndex = 0;
  cv::Rect2f box;
  FaceLeftOut reason = FaceLeftOut::EMPTY_PICTURE;
};

class ImageWrapper {
 public:
  using RegionPointer = std::shared_ptr<const segmentation::ImageRegion>;

  /// Shares the pixels of `image` (no copy). Throws std::runtime_error
  /// "ImageWrapper::ImageWrapper: Input image is empty!" for an empty image,
  /// else "ImageWrapper: Unsupported image type!" unless it is 8-bit with
  /// one channel (GRAY) or three channels (BGR).
  explicit ImageWrapper(cv::Mat const& image);

  /// `dst` = `src` converted from `from` to `to` with cv::cvtColor.
  /// Throws std::runtime_error, checked in this order: "ImageWrapper:
  /// Destination color space must be specified!" (to NONE), "ImageWrapper:
  /// Color spaces must be different!", "ImageWrapper: Source color space
  /// must be specified!" (from NONE), "ImageWrapper: Unsupported source
  /// color space!", "ImageWrapper: Unsupported destination color space!".
  virtual void convertColorSpace(cv::Mat const& src, cv::Mat& dst, ColorSpace from,
                                 ColorSpace to) const;

  /// Resizes `src` with `resize` and stores the result (colour space
  /// `srcSpace`); when `dstSpace` is neither NONE nor `srcSpace`, also
  /// stores the converted result after it. Throws std::runtime_error when a
  /// step gives an empty image; copies stored before a failure stay.
  virtual void resizeAndConvert(cv::Mat const& src, unsigned width, unsigned height,
                                ResizeMethod method, ResizeSource sourceKind, ColorSpace srcSpace,
                                ColorSpace dstSpace);

  /// Whether a copy made with `stored` may serve a request for `requested`.
  virtual bool isResizeMethodCompatible(ResizeMethod const& stored,
                                        ResizeMethod const& requested) const;

  virtual ~ImageWrapper();

  /// The full image (shared pixels) when both sides are at least `minSide`;
  /// else qor::error_handling::AlgorithmsException 100 "ImageWrapper: Image
  /// is too small.".
  cv::Mat getOriginal(unsigned minSide) const;

  /// As above, in `colorSpace`: NONE or the wrapper's own colour space give
  /// the full image; another space is made at full size through the cache.
  cv::Mat getOriginal(ColorSpace colorSpace, unsigned minSide);

  /// The picture at width x height made with `method`, in `colorSpace`
  /// (NONE: whatever the source has). May add stored copies. Throws
  /// AlgorithmsException 100 "ImageWrapper: Image is too small." when the
  /// full image is narrower or lower than the request and `allowUpscale` is
  /// false; std::runtime_error from resizing and conversion.
  cv::Mat getImage(unsigned width, unsigned height, ResizeMethod method, ResizeSource source,
                   ColorSpace colorSpace, bool allowUpscale);

  /// getImage with the longer side `maxDimension` and the other side
  /// derived from the aspect ratio (single precision, truncated). A derived
  /// side of 0 throws AlgorithmsException 100 "ImageWrapper: Image is too
  /// small (<cols> x <rows>).".
  cv::Mat getImageByMaxDimension(unsigned maxDimension, ResizeMethod method, ResizeSource source,
                                 ColorSpace colorSpace, bool allowUpscale);

  /// getImage with the shorter side `minDimension` and the other side
  /// derived from the aspect ratio (single precision, truncated).
  cv::Mat getImageByMinDimension(unsigned minDimension, ResizeMethod method, ResizeSource source,
                                 ColorSpace colorSpace, bool allowUpscale);

  /// Width / height of the full image, in double precision.
  double getOriginalAspectRatio() const;
  /// Width / height >= 2.5.
  bool isPanorama() const;
  /// Width / height <= 0.4.
  bool isVerticalPanorama() const;

  /// Appends the region (shared ownership).
  void addImageRegion(RegionPointer const& region);
  /// Appends every region in order; the argument is left unchanged.
  void addImageRegions(std::vector<RegionPointer> const& regions);

  /// Returns the next global region index (10001 first), then counts on.
  int getNextGlobalIndex();

  /// The regions whose segmenter name equals `segmenter`, in insertion order.
  std::vector<RegionPointer> getImageRegions(std::string const& segmenter) const;
  /// All regions, in insertion order.
  std::vector<RegionPointer> getImageRegions() const;

  /// The fit kept for the face rectangle `from` of the full-size photo with
  /// the landmark model file `model` (keepFaceFit), or null: the plug-ins
  /// that outline the same faces after one another with one model fit each
  /// face once per photo; a plug-in on another model fits it itself.
  FaceFit const* findFaceFit(std::string const& model, cv::RotatedRect const& from) const;
  /// Keeps `fit` for later plug-ins; returns the kept fit, valid until the
  /// next fit is kept.
  FaceFit const& keepFaceFit(FaceFit fit);

  /// Notes a face that a plug-in left out of what it answers, for the
  /// engine's log of the photo.
  void leaveOutFace(LeftOutFace face);
  /// The faces noted so far, in the order noted.
  std::vector<LeftOutFace> const& getLeftOutFaces() const { return leftOutFaces_; }

  /// The copies stored so far, in the order made (for inspection).
  std::vector<ResizedImage> const& getResizedImages() const { return resizedImages_; }

 private:
  cv::Mat image_;
  ColorSpace colorSpace_;
  int nextGlobalIndex_;
  std::vector<RegionPointer> regions_;
  std::vector<ResizedImage> resizedImages_;
  std::vector<FaceFit> faceFits_;
  std::vector<LeftOutFace> leftOutFaces_;
};

/// Resizes `src` into `dst` to `target` by `method` (see ResizeMethod).
/// Throws std::runtime_error "ImageWrapper::resize(): Resize method not
/// implemented!" for an unknown method and "ImageWrapper::resize(): Unable to
/// resize image from (<cols>x<rows>) to (<W>x<H>)!" when the cover rule
/// cannot reach the target; OpenCV's errors pass through.
void resize(cv::Mat const& src, cv::Mat& dst, cv::Size_<int> target, ResizeMethod const& method);

/// The scale at which FILL takes a picture of `source` to `target`: the
/// longer source side decides, whatever the target's shape.
double letterboxScale(cv::Size2d const& source, cv::Size_<int> const& target);

/// High-quality resize: repeated halving down to at most twice the target,
/// then one bicubic step. With target (0, 0) the size is the source size
/// scaled by (fx, fy), which must both be > 0 (else std::runtime_error
/// "resizeHQ: Scale factor must be > 0!"); otherwise both target sides must
/// be >= 1 (else "resizeHQ: Target size must be > 0!").
void resizeHQ(cv::Mat const& src, cv::Mat& dst, cv::Size_<int> target, double fx, double fy);

}  // namespace qor::algorithms::misc
