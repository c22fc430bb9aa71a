#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/SimilarFacesConjunction.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::algorithms::segmentation {
class ImageRegion;
}

namespace qor::tessiv::engine::messages {

// Photos showing faces similar to example faces: stored face regions of
// registered photos, and regions that are not stored, of registered or
// unregistered photos.
class GetSimilarFacesRequest : public Request {
 public:
  // registered photo -> ids of its stored regions used as example faces
  using RegisteredImageRegions = std::map<RegisteredImage, std::vector<unsigned long long>>;
  // region key -> region that is not stored
  using UnstoredRegions =
      std::map<unsigned long long, std::shared_ptr<algorithms::segmentation::ImageRegion>>;
  using RegisteredImageUnregisteredRegions = std::map<RegisteredImage, UnstoredRegions>;
  using UnregisteredImageRegions = std::map<UnregisteredImage, UnstoredRegions>;

  // Registered example photos only.
  GetSimilarFacesRequest(unsigned int limit, float distanceLimit,
                         SimilarFacesConjunction const& conjunction, bool getThumbnail,
                         bool getCustomId, std::vector<RegisteredImage>&& registeredImages,
                         RegisteredImageRegions&& registeredImageRegions,
                         RegisteredImageUnregisteredRegions&& registeredImageUnregisteredRegions,
                         bool preprocessUnregisteredRegions, std::string const& segmenterType,
                         std::string const& featureType);
  // Unregistered example photos only.
  GetSimilarFacesRequest(unsigned int limit, float distanceLimit,
                         SimilarFacesConjunction const& conjunction, bool getThumbnail,
                         bool getCustomId, std::vector<UnregisteredImage>&& unregisteredImages,
                         UnregisteredImageRegions&& unregisteredImageRegions,
                         bool preprocessUnregisteredRegions, std::string const& segmenterType,
                         std::string const& featureType);
  // Both.
  GetSimilarFacesRequest(unsigned int limit, float distanceLimit,
                         SimilarFacesConjunction const& conjunction, bool getThumbnail,
                         bool getCustomId, std::vector<RegisteredImage>&& registeredImages,
                         std::vector<UnregisteredImage>&& unregisteredImages,
                         RegisteredImageRegions&& registeredImageRegions,
                         RegisteredImageUnregisteredRegions&& registeredImageUnregisteredRegions,
                         UnregisteredImageRegions&& unregisteredImageRegions,
                         bool preprocessUnregisteredRegions, std::string const& segmenterType,
                         std::string const& featureType);
  ~GetSimilarFacesRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(unsigned int, limit)
  QOR_MESSAGE_FIELD(float, distanceLimit)
  QOR_MESSAGE_FIELD(SimilarFacesConjunction, conjunction)
  QOR_MESSAGE_FIELD(bool, getThumbnail)
  QOR_MESSAGE_FIELD(bool, getCustomId)
  QOR_MESSAGE_FIELD(std::vector<RegisteredImage>, registeredImages)
  QOR_MESSAGE_FIELD(std::vector<UnregisteredImage>, unregisteredImages)
  QOR_MESSAGE_FIELD(RegisteredImageRegions, registeredImageRegions)
  QOR_MESSAGE_FIELD(RegisteredImageUnregisteredRegions, registeredImageUnregisteredRegions)
  QOR_MESSAGE_FIELD(UnregisteredImageRegions, unregisteredImageRegions)
  // Handed to the preparation of the unstored regions before their
  // descriptors are computed.
  QOR_MESSAGE_FIELD(bool, preprocessUnregisteredRegions)
  QOR_MESSAGE_FIELD(std::string, segmenterTypeToGetSimilarFacesFor)
  QOR_MESSAGE_FIELD(std::string, featureTypeToGetSimilarFacesFor)
  // Filter on the annotations of the face regions.
  QOR_MESSAGE_TERM(regionAnnotations, setRegionAnnotations, hasRegionAnnotations)
  // Filter on the annotations of the photos.
  QOR_MESSAGE_TERM(annotations, setAnnotations, hasAnnotations)
  QOR_MESSAGE_FIELD(std::deque<unsigned long long>, restrictionCustomIds)

  void setRestrictionCustomIds(std::deque<unsigned long long>&& restrictionCustomIds) noexcept {
    restrictionCustomIds_ = std::move(restrictionCustomIds);
  }
  // Appends, also an id already present.
  void addRestrictionCustomId(unsigned long long const& customId);

  // Each is true when its field is not empty.
  bool hasRegisteredImages() const noexcept { return !registeredImages_.empty(); }
  bool hasUnregisteredImages() const noexcept { return !unregisteredImages_.empty(); }
  bool hasRegisteredImageRegions() const noexcept { return !registeredImageRegions_.empty(); }
  bool hasRegisteredImageUnregisteredRegions() const noexcept {
    return !registeredImageUnregisteredRegions_.empty();
  }
  bool hasUnregisteredImageRegions() const noexcept { return !unregisteredImageRegions_.empty(); }
  bool hasRestrictionCustomIds() const noexcept { return !restrictionCustomIds_.empty(); }
};

}  // namespace qor::tessiv::engine::messages
