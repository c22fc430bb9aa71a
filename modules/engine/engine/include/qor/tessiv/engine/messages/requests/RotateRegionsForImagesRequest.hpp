#pragma once

#include <vector>

#include "qor/tessiv/engine/ImageRotationInfo.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Turns the stored regions of photos whose orientation changed.
class RotateRegionsForImagesRequest : public Request {
 public:
  explicit RotateRegionsForImagesRequest(std::vector<ImageRotationInfo> const& imageRotationInfos);
  ~RotateRegionsForImagesRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<ImageRotationInfo>, imageRotationInfos)
};

}  // namespace qor::tessiv::engine::messages
