#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The annotations known for one tagger.
class GetAnnotationListRequest : public Request {
 public:
  ~GetAnnotationListRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetAnnotationListRequest,
    (in, std::string, taggerType))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
