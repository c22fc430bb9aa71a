#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Detaches annotations either from whole photos or from given regions of
// photos; the other list stays empty.
class RemoveAnnotationRelationsRequest : public Request {
 public:
  using ImageRegions = std::vector<std::pair<RegisteredImage, unsigned long long>>;

  RemoveAnnotationRelationsRequest(std::vector<RegisteredImage> const& registeredImages,
                                   std::vector<std::string> const& annotations,
                                   std::vector<std::string> const& taggerTypes);
  RemoveAnnotationRelationsRequest(ImageRegions const& registeredImageRegions,
                                   std::vector<std::string> const& annotations,
                                   std::vector<std::string> const& taggerTypes);
  ~RemoveAnnotationRelationsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<RegisteredImage>, registeredImages)
  QOR_MESSAGE_FIELD(ImageRegions, registeredImageRegions)
  QOR_MESSAGE_FIELD(std::vector<std::string>, annotations)
  QOR_MESSAGE_FIELD(std::vector<std::string>, taggerTypes)
};

}  // namespace qor::tessiv::engine::messages
