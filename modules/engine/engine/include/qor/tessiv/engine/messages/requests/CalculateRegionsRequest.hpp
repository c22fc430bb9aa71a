#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Runs segmenters on an unregistered photo without storing anything.
class CalculateRegionsRequest : public Request {
 public:
  CalculateRegionsRequest(UnregisteredImage&& unregisteredImage,
                          std::vector<std::string>&& segmenterTypes);
  ~CalculateRegionsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(UnregisteredImage, unregisteredImage)
  QOR_MESSAGE_FIELD(std::vector<std::string>, segmenterTypes)

  bool hasSegmenterTypes() const noexcept { return !segmenterTypes_.empty(); }
};

}  // namespace qor::tessiv::engine::messages
