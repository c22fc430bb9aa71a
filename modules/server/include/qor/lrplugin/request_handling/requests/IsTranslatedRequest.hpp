#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Whether the server runs translated.
class IsTranslatedRequest : public TypedRequest<IsTranslatedRequest> {};

}  // namespace qor::lrplugin::request_handling
