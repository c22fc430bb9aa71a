#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Cancels the running photo batches.
class CancelInitializationRequest : public TypedRequest<CancelInitializationRequest> {};

}  // namespace qor::lrplugin::request_handling
