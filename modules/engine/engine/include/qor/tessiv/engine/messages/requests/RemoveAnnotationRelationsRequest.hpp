/*
 * Carries annotation names and tagger types to detach, aimed either at whole registered photos or
 * at (photo, region id) pairs. Each public constructor fills one target list and passes an empty
 * list for the other, by delegating to the four-field constructor the plain-data macro provides.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Detaches annotations either from whole photos or from given regions of
// photos; the other list stays empty.
class RemoveAnnotationRelationsRequest : public Request {
 public:
  using ImageRegions = std::vector<std::pair<RegisteredImage, unsigned long long>>;

  // Targets whole photos; the region list is left empty.
  RemoveAnnotationRelationsRequest(std::vector<RegisteredImage> const& registeredImages,
                                   std::vector<std::string> const& annotations,
                                   std::vector<std::string> const& taggerTypes);
  // Targets single regions, each a photo paired with its region id; the photo list is left empty.
  RemoveAnnotationRelationsRequest(ImageRegions const& registeredImageRegions,
                                   std::vector<std::string> const& annotations,
                                   std::vector<std::string> const& taggerTypes);
  // Defined as defaulted in AnnotationRegionRequests.cpp.
  ~RemoveAnnotationRelationsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, RemoveAnnotationRelationsRequest,
    (in, std::vector<RegisteredImage>, registeredImages)
    (in, ImageRegions,                 registeredImageRegions)
    (in, std::vector<std::string>,     annotations)
    (in, std::vector<std::string>,     taggerTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
