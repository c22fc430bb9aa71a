#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Which photos still lack the extended analysis.
class GetNeedExtendedAnalysisRequest : public TypedRequest<GetNeedExtendedAnalysisRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, GetNeedExtendedAnalysisRequest,
    (set, std::vector<int>, photoIds, setPhotoIds))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
