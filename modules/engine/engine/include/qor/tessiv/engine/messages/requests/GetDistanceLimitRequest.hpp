#pragma once

#include <string>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"
#include "qor/tessiv/engine/utility/DistanceLimitApplication.hpp"
#include "qor/tessiv/engine/utility/DistanceLimitLevel.hpp"

namespace qor::tessiv::engine::messages {

// The configured distance limit of a feature type.
class GetDistanceLimitRequest : public Request {
 public:
  // Note the argument order, which differs from the field order.
  GetDistanceLimitRequest(std::string const& featureType,
                          utility::DistanceLimitLevel const& distanceLimitLevel, bool withBitcodes,
                          utility::DistanceLimitApplication const& distanceLimitApplication);
  ~GetDistanceLimitRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::string, featureType)
  QOR_MESSAGE_FIELD(utility::DistanceLimitLevel, distanceLimitLevel)
  QOR_MESSAGE_FIELD(utility::DistanceLimitApplication, distanceLimitApplication)
  QOR_MESSAGE_FIELD(bool, withBitcodes)
};

}  // namespace qor::tessiv::engine::messages
