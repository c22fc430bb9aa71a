#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The results of the batch analysis so far.
class GetPhotoAnalysisResultsRequest : public TypedRequest<GetPhotoAnalysisResultsRequest> {};

}  // namespace qor::lrplugin::request_handling
