#pragma once

#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Removes face regions, given by region id, from a photo.
class RemoveFaceRegionsRequest : public Request {
 public:
  RemoveFaceRegionsRequest(RegisteredImage const& registeredImage,
                           std::vector<unsigned long long> const& registeredImageRegions);
  ~RemoveFaceRegionsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(RegisteredImage, registeredImage)
  QOR_MESSAGE_FIELD(std::vector<unsigned long long>, registeredImageRegions)
};

}  // namespace qor::tessiv::engine::messages
