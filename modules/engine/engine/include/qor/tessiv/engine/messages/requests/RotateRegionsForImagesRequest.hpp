#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageRotationInfo.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Turns the stored regions of photos whose orientation changed.
class RotateRegionsForImagesRequest : public Request {
 public:
  ~RotateRegionsForImagesRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RotateRegionsForImagesRequest,
    (in, std::vector<ImageRotationInfo>, imageRotationInfos))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
