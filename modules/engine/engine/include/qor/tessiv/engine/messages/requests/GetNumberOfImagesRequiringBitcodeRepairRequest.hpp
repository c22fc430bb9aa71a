#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The number of photos whose compact binary codes need recomputing.
class GetNumberOfImagesRequiringBitcodeRepairRequest : public Request {
 public:
  ~GetNumberOfImagesRequiringBitcodeRepairRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
