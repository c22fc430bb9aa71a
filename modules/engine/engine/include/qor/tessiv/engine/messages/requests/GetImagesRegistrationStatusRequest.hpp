#pragma once

#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The analysis status of every registered photo.
class GetImagesRegistrationStatusRequest : public Request {
 public:
  ~GetImagesRegistrationStatusRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
