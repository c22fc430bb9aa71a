#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Removes face regions, given by region id, from a photo.
class RemoveFaceRegionsRequest : public Request {
 public:
  ~RemoveFaceRegionsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RemoveFaceRegionsRequest,
    (in, RegisteredImage,                 registeredImage)
    (in, std::vector<unsigned long long>, registeredImageRegions))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
