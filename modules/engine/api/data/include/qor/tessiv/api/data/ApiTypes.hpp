#pragma once

// The small value types of the engine API that callers build and read
// directly: the alias of a photo, the region shapes (rectangle, face) and the
// load options of a photo. Standard C++ only: the server includes this header.
//
// The types hold no resources, take no locks and call nothing outside
// themselves; all fields are public and copying copies every field (a region
// held by shared pointer is shared). The request parser turns them into the
// engine's own types and checks their enumerations there: every enumeration
// below is 32-bit and may hold any value, the constructors never check.

#include <cstdint>
#include <string>

namespace qor::tessiv::api {

// The kind of a face region; the segmentation region type is face type + 4.
// 0 is a frontal face; a Face built without a type has type 2. The parser
// refuses values other than 0 to 2 (code 2).
enum class FaceType : std::uint32_t {
  FACE_0 = 0,
  FACE_1 = 1,
  FACE_2 = 2,
};

// The kind of a region, numbered like the segmentation regions; the parser
// copies the values unchanged.
enum class RegionType : std::int32_t {
  RECTANGULAR = 1,
  CIRCULAR = 2,
  POLYGONAL = 3,
  FACE_0 = 4,
  FACE_1 = 5,
  FACE_2 = 6,
};

// The EXIF orientation tag of the stored pixels (EXIF 2.3, tag 0x0112), passed
// to the engine unchanged; 0 means not given.
enum class ExifOrientation : std::uint32_t {
  UNDEFINED = 0,
  TOP_LEFT = 1,
  TOP_RIGHT = 2,
  BOTTOM_RIGHT = 3,
  BOTTOM_LEFT = 4,
  LEFT_TOP = 5,
  RIGHT_TOP = 6,
  RIGHT_BOTTOM = 7,
  LEFT_BOTTOM = 8,
};

// The error code the engine stores with a photo whose loading failed, passed
// to the engine unchanged.
enum class ImageErrors : std::uint32_t {
  NONE = 0,
  READ_ERROR = 1,              // fetching, opening or reading failed (status 103)
  DECODE_ERROR = 2,            // decoding failed (status 104 or 110)
  UNSUPPORTED_PIXEL_TYPE = 4,  // stored by earlier releases for status 110
};

// How far the engine has analysed a registered photo, numbered as the engine
// stores it; results carry the number unchanged.
enum class AnalysisStatus : std::uint32_t {
  NOT_ANALYZED = 0,            // registered without analysis
  ANALYZED = 1,                // analysed (possibly in part) when registered or completed
  ANALYZED_BEFORE_STATUS = 2,  // analysed before the engine recorded the status
};

// The state of an asynchronous task, numbered as the engine's.
enum class AsyncTaskStatus : std::uint32_t {
  CREATED = 0,  // registered; its thread has not begun the work
  RUNNING = 1,
  FINISHED = 2,  // its result waits to be fetched
  CANCELED = 3,  // stopped on a cancel request; nothing to fetch
};

// A photo the engine loads and analyses in place of the one registered under
// another file URI.
struct ImageAlias {
  // customId 0, hasCustomId false.
  explicit ImageAlias(std::string const& fileUri);
  // hasCustomId true.
  ImageAlias(std::string const& fileUri, unsigned long long const& customId);

  std::string fileUri;
  unsigned long long customId;
  bool hasCustomId;
};

// Polymorphic base of the region shapes, held as std::shared_ptr<ImageRegion>
// and told apart by dynamic type. Face derives from Rectangle, so a reader
// that tells the two apart tests for Face first.
class ImageRegion {
 public:
  ImageRegion() = default;
  virtual ~ImageRegion();
};

// A rectangle, optionally rotated about its centre, in fractions of the image
// width and height; the angle in degrees.
class Rectangle : public ImageRegion {
 public:
  // (x, y) is the upper-left corner: the centre is (x + width * 0.5,
  // y + height * 0.5), the angle 0.
  Rectangle(float x, float y, float width, float height);
  // The centre, size and angle as given. Four leading numbers mean a corner,
  // five a centre.
  Rectangle(float centerX, float centerY, float width, float height, float angle);
  ~Rectangle() override;

  // True when |angle| > 1e-6 (single precision).
  bool isRotated() const;
  // The corner of an upright rectangle, centre - size * 0.5 in single
  // precision; TessivException 100 when the rectangle is rotated.
  float getUpperLeftX() const;
  float getUpperLeftY() const;

  float centerX;
  float centerY;
  float width;
  float height;
  float angle;
};

// A face region: a rectangle with a face type (2 unless given). An integer
// fifth argument converts to the angle, never to a face type.
class Face : public Rectangle {
 public:
  Face(float x, float y, float width, float height);
  Face(float centerX, float centerY, float width, float height, float angle);
  Face(float x, float y, float width, float height, FaceType faceType);
  Face(float centerX, float centerY, float width, float height, float angle, FaceType faceType);
  ~Face() override;

  FaceType faceType;
};

// Load options of one photo, passed to the engine unchanged.
struct ImageProperties {
  ImageProperties(ExifOrientation const& exifOrientation, bool const& convertToGrayscale);

  ExifOrientation exifOrientation;
  bool convertToGrayscale;
};

}  // namespace qor::tessiv::api
