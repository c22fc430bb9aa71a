#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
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
  using CustomIds = std::deque<unsigned long long>;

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
  ~GetSimilarFacesRequest() override;
  DEFINE_VISITABLE()

  // Both, in field order.
  // clang-format off
  QOR_PLAIN_DATA(public, GetSimilarFacesRequest,
    (in,   unsigned int,                       limit)
    (in,   float,                              distanceLimit)
    (in,   SimilarFacesConjunction,            conjunction)
    (in,   bool,                               getThumbnail)
    (in,   bool,                               getCustomId)
    (in,   std::vector<RegisteredImage>,       registeredImages)
    (in,   std::vector<UnregisteredImage>,     unregisteredImages)
    (in,   RegisteredImageRegions,             registeredImageRegions)
    (in,   RegisteredImageUnregisteredRegions, registeredImageUnregisteredRegions)
    (in,   UnregisteredImageRegions,           unregisteredImageRegions)
    // Handed to the preparation of the unstored regions before their
    // descriptors are computed.
    (in,   bool,                               preprocessUnregisteredRegions)
    (in,   std::string,                        segmenterTypeToGetSimilarFacesFor)
    (in,   std::string,                        featureTypeToGetSimilarFacesFor)
    // Filter on the annotations of the face regions.
    (term,                                     regionAnnotations,
                                               setRegionAnnotations, hasRegionAnnotations)
    // Filter on the annotations of the photos.
    (term,                                     annotations,          setAnnotations, hasAnnotations)
    // The setter replaces the ids.
    (set,  CustomIds,                          restrictionCustomIds, setRestrictionCustomIds))
  // clang-format on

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
