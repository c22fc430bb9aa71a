#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/utility/DistanceLimitApplication.hpp"

namespace qor::tessiv::engine::messages {

// Converts a distance limit between its raw form and the normalised range 0
// to 1 (toNormalized true: raw to normalised).
class ConvertDistanceLimitRequest : public Request {
 public:
  // Note the argument order, which differs from the field order.
  ConvertDistanceLimitRequest(float const& value, bool toNormalized, std::string const& featureType,
                              bool withBitcodes,
                              utility::DistanceLimitApplication const& distanceLimitApplication);
  ~ConvertDistanceLimitRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, ConvertDistanceLimitRequest,
    (in, float,                             value)
    (in, bool,                              toNormalized)
    (in, std::string,                       featureType)
    (in, utility::DistanceLimitApplication, distanceLimitApplication)
    (in, bool,                              withBitcodes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
