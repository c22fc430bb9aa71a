#pragma once

// What the composer's source files share: a new pool holding one result, the
// status records of the engine as API statuses, thumbnails by file URI, and
// the region conversion.

#include <map>
#include <memory>
#include <utility>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/tessiv/api/ApiResultPool.hpp"
#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/engine/Status.hpp"
#include "qor/tessiv/engine/Thumbnail.hpp"

namespace qor::tessiv::api::composition {

// A new pool whose slot of R holds R(args...).
template <class R, class... Args>
std::unique_ptr<ApiResultPool> poolWith(Args&&... args) {
  auto pool = std::make_unique<ApiResultPool>();
  pool->put(std::make_unique<R>(std::forward<Args>(args)...));
  return pool;
}

inline StatusResult statusOf(engine::Status const& status) {
  return StatusResult(status.statusCode, status.description);
}

// Keyed engine statuses as API statuses; first kept.
template <class Map, class Key>
std::map<Key, StatusResult> statusesOf(Map const& statuses) {
  std::map<Key, StatusResult> converted;
  for (auto const& [key, status] : statuses) converted.emplace(key, statusOf(status));
  return converted;
}

// The data of each engine thumbnail by its file URI; first kept.
template <class Thumbnails>
ThumbnailsByFileUri thumbnailsOf(Thumbnails const& thumbnails) {
  ThumbnailsByFileUri byFileUri;
  for (engine::Thumbnail const& thumbnail : thumbnails) {
    byFileUri.try_emplace(thumbnail.fileUri(), thumbnail.thumbnailData());
  }
  return byFileUri;
}

// Every face the composer produces: to the caller a Face (and a Rectangle).
class OutputFace final : public Face {
 public:
  using Face::Face;
  ~OutputFace() override;
};

// Region types 4, 5, 6 as face types 0, 1, 2; TessivException 2 "...can not
// convert RegionType to FaceType" for any other.
FaceType regionTypeToFaceType(algorithms::segmentation::RegionType type);

// The API shape of a segmentation region: a face region (tested first) as a
// Face (an OutputFace), a rectangular region as a Rectangle; from the centre
// and angle when rotated, from the upper-left corner (angle 0) when not.
// Values pass unchanged. TessivException 116 "ApiResponseComposer: is not
// implemented for this Region (<class>)" for a null pointer and every other
// region class, 2 for a face of another region type.
std::shared_ptr<ImageRegion> convertImageRegion(
    std::shared_ptr<algorithms::segmentation::ImageRegion const> const& region);

}  // namespace qor::tessiv::api::composition
