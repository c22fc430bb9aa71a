#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/UninitializedPhoto.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Runs the extended analysis on a batch of photos.
class ExtendedAnalysisRequest : public TypedRequest<ExtendedAnalysisRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, ExtendedAnalysisRequest,
    (set, std::vector<UninitializedPhoto>, photos, setPhotos))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
