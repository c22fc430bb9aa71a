#pragma once

// Regions of an image: the whole picture, grid cells, panorama windows,
// faces. Geometry is relative: x values and widths are fractions of the image
// width, y values and heights fractions of the image height; values outside
// 0..1 are legal and never clamped. Angles are in degrees with the sense of
// cv::RotatedRect.
//
// Regions are immutable once handed on: holders keep
// std::shared_ptr<const ImageRegion> and find the subclass with
// dynamic_cast. A region that is not modified may be read from any number of
// threads at once.

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "qor/algorithms/segmentation/RegionType.hpp"

namespace boost::serialization {
class access;
}

namespace qor::algorithms::segmentation {

namespace detail {
struct RegionArchiveAccess;
}

/// A relative point (x, y).
using RegionPoint = std::pair<float, float>;

/// Abstract base: segmenter name, local index (the region_number stored with
/// it), region type and the global index (never stored; unique among the
/// regions of one image during one analysis).
class ImageRegion {
 public:
  virtual ~ImageRegion() = default;

  /// A new heap copy of the dynamic type; the caller owns it.
  virtual ImageRegion* clone() const = 0;

  /// Accepts only the types of the concrete class; anything else throws
  /// std::runtime_error and leaves the region unchanged.
  virtual void setRegionType(RegionType const& type) = 0;

  /// The region's pixels of `image` (see the subclasses for sharing rules).
  virtual cv::Mat getRoi(cv::Mat const& image) const = 0;

  /// Upright rectangle around the region, in relative units.
  virtual cv::Rect_<float> getBoundingRectangle() const = 0;

  std::string getSegmenter() const { return segmenter_; }
  RegionType getRegionType() const { return regionType_; }
  int getLocalIndex() const { return localIndex_; }
  int getGlobalIndex() const { return globalIndex_; }

 protected:
  ImageRegion(RegionType type, std::string const& segmenter, int localIndex, int globalIndex);
  ImageRegion(ImageRegion const&) = default;
  ImageRegion& operator=(ImageRegion const&) = default;

  RegionType regionType_;
  std::string segmenter_;
  int localIndex_;
  int globalIndex_;

 private:
  friend class boost::serialization::access;
  friend struct detail::RegionArchiveAccess;
  template <class Archive>
  void serialize(Archive& archive, unsigned int version);
};

namespace detail {

/// Centre, size and angle shared by rectangles and faces.
struct OrientedBox {
  RegionPoint center{0.0f, 0.0f};
  float width = 0.0f;
  float height = 0.0f;
  float angle = 0.0f;

  RegionPoint upperLeft() const;
  bool isRotated() const;
  cv::Mat roi(cv::Mat const& image) const;
  /// The upright cut-out of pixelBox (expansion 1); empty unless width and
  /// height are positive.
  cv::Mat uprightRoi(cv::Mat const& image) const;
  /// Centre and size times the image's size, each floored; the angle as is.
  cv::RotatedRect pixelBox(cv::Mat const& image) const;
  cv::Rect_<float> boundingRectangle() const;
};

}  // namespace detail

/// Upright or rotated rectangle; region type 1.
class RectangularImageRegion : public ImageRegion {
 public:
  /// Upright rectangle from its upper-left corner; angle 0.
  RectangularImageRegion(std::string const& segmenter, int localIndex, int globalIndex,
                         RegionPoint const& upperLeft, float width, float height);
  /// Rectangle about `center`, rotated by fmodf(angle, 360) degrees.
  RectangularImageRegion(std::string const& segmenter, int localIndex, int globalIndex,
                         RegionPoint const& center, float width, float height, float angle);

  RectangularImageRegion* clone() const override;
  /// Throws std::runtime_error "RectangularImageRegion::setRegionType Illegal
  /// region type! (<type>)" for any type but 1.
  void setRegionType(RegionType const& type) override;
  /// Upright: a header on `image`'s pixels when the rectangle lies inside
  /// the image, else a zero-padded copy (std::invalid_argument when it lies
  /// wholly outside). Rotated: a new upright image of the rectangle; empty
  /// when width or height is not positive.
  cv::Mat getRoi(cv::Mat const& image) const override;
  cv::Rect_<float> getBoundingRectangle() const override;

  RegionPoint getUpperLeft() const { return box_.upperLeft(); }
  RegionPoint getCenter() const { return box_.center; }
  float getWidth() const { return box_.width; }
  float getHeight() const { return box_.height; }
  float getAngle() const { return box_.angle; }
  /// True when |angle| > 1e-6.
  bool isRotated() const { return box_.isRotated(); }

 protected:
  /// Loading constructor: region type 0 and zero geometry, filled by a reader.
  RectangularImageRegion(std::string const& segmenter, int localIndex, int globalIndex);

 private:
  friend class boost::serialization::access;
  friend struct detail::RegionArchiveAccess;
  template <class Archive>
  void serialize(Archive& archive, unsigned int version);

  detail::OrientedBox box_;
};

/// Circle; region type 2. getRoi and getBoundingRectangle are not available
/// and throw std::runtime_error.
class CircularImageRegion : public ImageRegion {
 public:
  CircularImageRegion(std::string const& segmenter, int localIndex, int globalIndex,
                      RegionPoint const& center, float radius);

  CircularImageRegion* clone() const override;
  /// Throws std::runtime_error "CircularImageRegion::setRegionType Illegal
  /// region type!" for any type but 2.
  void setRegionType(RegionType const& type) override;
  cv::Mat getRoi(cv::Mat const& image) const override;
  cv::Rect_<float> getBoundingRectangle() const override;

  RegionPoint getCenter() const { return center_; }
  float getRadius() const { return radius_; }

 protected:
  CircularImageRegion(std::string const& segmenter, int localIndex, int globalIndex);

 private:
  friend class boost::serialization::access;
  friend struct detail::RegionArchiveAccess;
  template <class Archive>
  void serialize(Archive& archive, unsigned int version);

  RegionPoint center_{0.0f, 0.0f};
  float radius_ = 0.0f;
};

/// Polygon through the given points (no closing point added); region type 3.
/// getRoi and getBoundingRectangle are not available and throw
/// std::runtime_error.
class PolygonalImageRegion : public ImageRegion {
 public:
  PolygonalImageRegion(std::string const& segmenter, int localIndex, int globalIndex,
                       std::vector<RegionPoint> const& points);
  PolygonalImageRegion(PolygonalImageRegion const&) = default;

  PolygonalImageRegion* clone() const override;
  /// Throws std::runtime_error "PolygonalImageRegion::setRegionType Illegal
  /// region type!" for any type but 3.
  void setRegionType(RegionType const& type) override;
  cv::Mat getRoi(cv::Mat const& image) const override;
  cv::Rect_<float> getBoundingRectangle() const override;

  std::vector<RegionPoint> getPolygon() const { return points_; }

 protected:
  PolygonalImageRegion(std::string const& segmenter, int localIndex, int globalIndex);

 private:
  friend class boost::serialization::access;
  friend struct detail::RegionArchiveAccess;
  template <class Archive>
  void serialize(Archive& archive, unsigned int version);

  std::vector<RegionPoint> points_;
};

/// Face rectangle with optional eye rectangles; region types 4, 5 and 6 (the
/// three face kinds). An eye never set reads centre (-1, -1), width -1,
/// height -1, angle 0. Pixel access as RectangularImageRegion.
class FaceImageRegion : public ImageRegion {
 public:
  /// Upright face from its upper-left corner. Throws std::runtime_error
  /// "FaceImageRegion::setRegionType Illegal region type! (<type>)" when
  /// `type` is not 4, 5 or 6.
  FaceImageRegion(std::string const& segmenter, int localIndex, int globalIndex,
                  RegionPoint const& upperLeft, float width, float height, RegionType const& type);
  /// Face about `center`, rotated by fmodf(angle, 360) degrees; throws as above.
  FaceImageRegion(std::string const& segmenter, int localIndex, int globalIndex,
                  RegionPoint const& center, float width, float height, float angle,
                  RegionType const& type);
  FaceImageRegion(FaceImageRegion const&) = default;

  FaceImageRegion* clone() const override;
  /// Accepts 4, 5 and 6 (a face may change its kind); throws as above.
  void setRegionType(RegionType const& type) override;
  cv::Mat getRoi(cv::Mat const& image) const override;
  cv::Rect_<float> getBoundingRectangle() const override;

  RegionPoint getUpperLeft() const { return box_.upperLeft(); }
  RegionPoint getCenter() const { return box_.center; }
  float getWidth() const { return box_.width; }
  float getHeight() const { return box_.height; }
  float getAngle() const { return box_.angle; }
  bool isRotated() const { return box_.isRotated(); }
  /// The face in pixels of `image`: centre and size times the image's size,
  /// each floored in single precision; the face's angle.
  cv::RotatedRect getPixelRectangle(cv::Mat const& image) const { return box_.pixelBox(image); }
  /// The upright cut-out of an eye box in pixels of `image` (as
  /// getPixelRectangle, cut with expansion 1: a new image, zero where the
  /// box leaves the image); empty when the eye's width or height is not
  /// positive, as for an eye never set. The region-of-interest error when
  /// the box lies wholly outside the image.
  cv::Mat getLeftEyeRoi(cv::Mat const& image) const { return leftEye_.uprightRoi(image); }
  cv::Mat getRightEyeRoi(cv::Mat const& image) const { return rightEye_.uprightRoi(image); }
  /// An eye box in pixels of `image`, as getPixelRectangle gives the face
  /// (an eye never set: a negative size).
  cv::RotatedRect getLeftEyePixelRectangle(cv::Mat const& image) const {
    return leftEye_.pixelBox(image);
  }
  cv::RotatedRect getRightEyePixelRectangle(cv::Mat const& image) const {
    return rightEye_.pixelBox(image);
  }

  void setCenter(RegionPoint const& center) { box_.center = center; }
  void setWidth(float width) { box_.width = width; }
  void setHeight(float height) { box_.height = height; }
  /// Stores fmodf(angle, 360).
  void setAngle(float angle);
  /// The eye values are stored unchanged (no angle normalisation).
  void setLeftEye(RegionPoint const& center, float width, float height, float angle);
  void setRightEye(RegionPoint const& center, float width, float height, float angle);

  RegionPoint getLeftEyeCenter() const { return leftEye_.center; }
  float getLeftEyeWidth() const { return leftEye_.width; }
  float getLeftEyeHeight() const { return leftEye_.height; }
  float getLeftEyeAngle() const { return leftEye_.angle; }
  RegionPoint getRightEyeCenter() const { return rightEye_.center; }
  float getRightEyeWidth() const { return rightEye_.width; }
  float getRightEyeHeight() const { return rightEye_.height; }
  float getRightEyeAngle() const { return rightEye_.angle; }

 protected:
  FaceImageRegion(std::string const& segmenter, int localIndex, int globalIndex);

 private:
  friend class boost::serialization::access;
  friend struct detail::RegionArchiveAccess;
  template <class Archive>
  void serialize(Archive& archive, unsigned int version);

  detail::OrientedBox box_;
  detail::OrientedBox leftEye_{{-1.0f, -1.0f}, -1.0f, -1.0f, 0.0f};
  detail::OrientedBox rightEye_{{-1.0f, -1.0f}, -1.0f, -1.0f, 0.0f};
};

/// Each writes one complete text archive of the region as its static type,
/// header included (the base operator writes the base fields only). The
/// archive carries the serialisation library's own version; the stored form
/// is made by serializeImageRegion (RegionSerialization.hpp).
std::ostream& operator<<(std::ostream& stream, ImageRegion const& region);
std::ostream& operator<<(std::ostream& stream, RectangularImageRegion const& region);
std::ostream& operator<<(std::ostream& stream, CircularImageRegion const& region);
std::ostream& operator<<(std::ostream& stream, PolygonalImageRegion const& region);
std::ostream& operator<<(std::ostream& stream, FaceImageRegion const& region);

/// Each reads one complete text archive into an existing region, replacing its
/// segmenter name, local index, region type (taken as stored) and geometry;
/// the global index is kept. Throws boost::archive::archive_exception on
/// malformed or truncated text; the region may then be partly overwritten.
std::istream& operator>>(std::istream& stream, RectangularImageRegion& region);
std::istream& operator>>(std::istream& stream, CircularImageRegion& region);
std::istream& operator>>(std::istream& stream, PolygonalImageRegion& region);
std::istream& operator>>(std::istream& stream, FaceImageRegion& region);

}  // namespace qor::algorithms::segmentation
