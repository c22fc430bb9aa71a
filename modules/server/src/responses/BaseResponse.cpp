/*
 * Gives the response base class its defaulted destructor, defined out of line.
 */
#include "qor/lrplugin/request_handling/BaseResponse.hpp"

namespace qor::lrplugin::request_handling {

BaseResponse::~BaseResponse() = default;

}  // namespace qor::lrplugin::request_handling
