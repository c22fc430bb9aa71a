#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The id of the one region stored for the whole-image segmenter.
class GetEntireImageRegionIdRequest : public Request {
 public:
  ~GetEntireImageRegionIdRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
