#pragma once

#include <memory>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::algorithms::segmentation {
class ImageRegion;
}

namespace qor::tessiv::engine::messages {

// Adds one region to a registered photo. When imageToAnalyze is not empty,
// the new region is analysed on the photo loaded from that URI.
class AddRegionRequest : public Request {
 public:
  using Region = std::shared_ptr<algorithms::segmentation::ImageRegion>;

  AddRegionRequest(RegisteredImage const& registeredImage, Region region);
  AddRegionRequest(RegisteredImage const& registeredImage, std::string const& imageToAnalyze,
                   Region region);
  ~AddRegionRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, AddRegionRequest,
    (in,      RegisteredImage, registeredImage)
    (in_copy, Region,          region)
    (in,      std::string,     imageToAnalyze))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
