#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Runs segmenters on an unregistered photo without storing anything.
class CalculateRegionsRequest : public Request {
 public:
  ~CalculateRegionsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, CalculateRegionsRequest,
    (in, UnregisteredImage,        unregisteredImage)
    (in, std::vector<std::string>, segmenterTypes))
  // clang-format on

  bool hasSegmenterTypes() const noexcept { return !segmenterTypes_.empty(); }
};

}  // namespace qor::tessiv::engine::messages
