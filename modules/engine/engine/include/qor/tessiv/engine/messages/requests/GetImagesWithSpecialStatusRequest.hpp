#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImagesSpecialStatus.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The registered photos in a special state, optionally only among some
// custom ids.
class GetImagesWithSpecialStatusRequest : public Request {
 public:
  ~GetImagesWithSpecialStatusRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetImagesWithSpecialStatusRequest,
    (in,  ImagesSpecialStatus,             specialStatus)
    // Empty: no restriction.
    (set, std::vector<unsigned long long>, restrictionCustomIds, setRestrictionCustomIds))
  // clang-format on

  bool hasRestrictionCustomIds() const noexcept { return !restrictionCustomIds_.empty(); }
};

}  // namespace qor::tessiv::engine::messages
