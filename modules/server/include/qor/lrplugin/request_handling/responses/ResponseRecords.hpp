#pragma once

// The records that responses carry in their lists. Value types. A 32-bit
// field that the frame carries in one byte travels as its low byte.

#include <cstdint>

#include "qor/independent/PlainData.hpp"

namespace qor::lrplugin::request_handling {

// The outcome of one photo of a batch (6 bytes on the wire).
class PhotoAnalysisResult {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, PhotoAnalysisResult,
    (in, int,           photoId)
    // the engine registered the photo only partially (some plug-ins skipped it)
    (in, bool,          registeredPartially)
    // the protocol error code, 0 for success; one byte on the wire
    (in, std::uint32_t, errorCode))
  // clang-format on
  bool operator==(PhotoAnalysisResult const&) const = default;
};

// A photo whose analysis failed (5 bytes on the wire).
class ErrorPhoto {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, ErrorPhoto,
    (in, int,           photoId)
    // the engine's error kind of the photo; one byte on the wire
    (in, std::uint32_t, error))
  // clang-format on
  bool operator==(ErrorPhoto const&) const = default;
};

// A photo that a duplicate task could not handle (5 bytes on the wire).
class ClusterPhotosError {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, ClusterPhotosError,
    (in, int,           photoId)
    // the protocol error code; one byte on the wire
    (in, std::uint32_t, error))
  // clang-format on
  bool operator==(ClusterPhotosError const&) const = default;
};

// One face region of a photo, relative to the image (29 bytes on the wire).
class FaceRegionData {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, FaceRegionData,
    (in, std::uint32_t, regionId)
    (in, float,         centerX)
    (in, float,         centerY)
    (in, float,         width)
    (in, float,         height)
    (in, float,         angle)
    (in, std::uint8_t,  focusStatus)
    (in, float,         focusValue))
  // clang-format on
  bool operator==(FaceRegionData const&) const = default;
};

// One face region of one of several photos (28 bytes on the wire).
class PhotoFaceRegionData {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, PhotoFaceRegionData,
    (in, std::uint32_t, photoId)
    (in, std::uint32_t, regionId)
    (in, float,         centerX)
    (in, float,         centerY)
    (in, float,         width)
    (in, float,         height)
    (in, float,         angle))
  // clang-format on
  bool operator==(PhotoFaceRegionData const&) const = default;
};

// The similarity searches, numbered as on the wire.
enum class SimilaritySearchFeature : std::uint32_t {
  SCENE_EMBEDDING = 1,
  COLOR_HISTOGRAM = 2,
  FACE_IDENTITY = 3,
  TEXT_PROMPT = 4,
};

// The distance limit of one search at one strictness (7 bytes on the wire,
// unpadded).
class DistanceLimitEntry {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, DistanceLimitEntry,
    // one byte on the wire
    (in, SimilaritySearchFeature, feature)
    // the limit applies to the search over bit codes
    (in, bool,                    withBitcodes)
    // the wire level 1 to 3, which is 4 minus the engine's level; one byte on the wire
    (in, std::uint32_t,           level)
    (in, float,                   limit))
  // clang-format on
  bool operator==(DistanceLimitEntry const&) const = default;
};

}  // namespace qor::lrplugin::request_handling
