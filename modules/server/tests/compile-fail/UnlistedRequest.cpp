// A request class that RequestList.hpp does not list: it must not compile.

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

class UnlistedRequest : public TypedRequest<UnlistedRequest> {};

UnlistedRequest unlisted;

}  // namespace qor::lrplugin::request_handling
