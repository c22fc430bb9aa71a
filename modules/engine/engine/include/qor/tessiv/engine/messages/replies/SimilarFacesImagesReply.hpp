#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageResult.hpp"
#include "qor/tessiv/engine/Thumbnail.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The answer of a face search: either one overall result list, or result
// lists per example face, keyed by the example photo and the face's region
// id (stored regions) or region key (regions not stored).
class SimilarFacesImagesReply : public Reply {
 public:
  using Results = std::vector<ImageRegionResult>;
  using RegisteredImageResultLists =
      std::map<std::pair<RegisteredImage, unsigned long long>, Results>;
  using UnregisteredImageResultLists =
      std::map<std::pair<UnregisteredImage, unsigned long long>, Results>;
  using Thumbnails = std::vector<Thumbnail>;
  // file URI -> custom id
  using CustomIds = std::map<std::string, unsigned long long>;

  // The overall list; has-overall is true even for an empty list.
  explicit SimilarFacesImagesReply(Results const& overallResultList);
  // The lists per example face; has-overall is false.
  SimilarFacesImagesReply(
      RegisteredImageResultLists const& registeredImageRegisteredRegionResultLists,
      RegisteredImageResultLists const& registeredImageUnregisteredRegionResultLists,
      UnregisteredImageResultLists const& unregisteredImageUnregisteredRegionResultLists);
  ~SimilarFacesImagesReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, SimilarFacesImagesReply,
    (in_copy, bool,                         hasOverallResultList)
    (in,      Results,                      overallResultList)
    (in,      RegisteredImageResultLists,   registeredImageRegisteredRegionResultLists)
    (in,      RegisteredImageResultLists,   registeredImageUnregisteredRegionResultLists)
    (in,      UnregisteredImageResultLists, unregisteredImageUnregisteredRegionResultLists)
    (set,     Thumbnails,                   thumbnails, setThumbnails)
    (set,     CustomIds,                    customIds,  setCustomIds))
  // clang-format on

  bool hasThumbnail() const noexcept { return !thumbnails_.empty(); }
  bool hasCustomIds() const noexcept { return !customIds_.empty(); }
};

}  // namespace qor::tessiv::engine::messages
