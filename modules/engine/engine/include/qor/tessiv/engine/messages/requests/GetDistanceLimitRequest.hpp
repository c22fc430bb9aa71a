#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/configuration/DistanceLimitLevel.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/utility/DistanceLimitApplication.hpp"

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

  // clang-format off
  QOR_PLAIN_DATA(private, GetDistanceLimitRequest,
    (in, std::string,                       featureType)
    (in, utility::DistanceLimitLevel,       distanceLimitLevel)
    (in, utility::DistanceLimitApplication, distanceLimitApplication)
    (in, bool,                              withBitcodes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
