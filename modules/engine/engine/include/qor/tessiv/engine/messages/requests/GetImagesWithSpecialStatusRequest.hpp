#pragma once

#include <vector>

#include "qor/tessiv/engine/ImagesSpecialStatus.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The registered photos in a special state, optionally only among some
// custom ids.
class GetImagesWithSpecialStatusRequest : public Request {
 public:
  explicit GetImagesWithSpecialStatusRequest(ImagesSpecialStatus const& specialStatus);
  ~GetImagesWithSpecialStatusRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(ImagesSpecialStatus, specialStatus)
  // Empty: no restriction.
  QOR_MESSAGE_FIELD(std::vector<unsigned long long>, restrictionCustomIds)

  void setRestrictionCustomIds(std::vector<unsigned long long>&& restrictionCustomIds) noexcept {
    restrictionCustomIds_ = std::move(restrictionCustomIds);
  }
  bool hasRestrictionCustomIds() const noexcept { return !restrictionCustomIds_.empty(); }
};

}  // namespace qor::tessiv::engine::messages
