#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Forgets the stored in-focus scores.
class ResetInFocusScoresRequest : public TypedRequest<ResetInFocusScoresRequest> {};

}  // namespace qor::lrplugin::request_handling
