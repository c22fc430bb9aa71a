/*
 * Answers a failed read of a culling project's stored configuration, telling an unknown project
 * apart from every other database error.
 */
#include "CullingFailures.hpp"

#include "CullingHandlerTexts.hpp"
#include "qor/lrplugin/request_handling/ProtocolErrorCodes.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> answerConfigurationFailure(database::DatabaseException const& error,
                                                         BaseRequest const& request,
                                                         std::string const& handler, int line,
                                                         std::string const& projectName) {
  // EMPTY_RESULT means no project of that name, so the quoted name is logged at the caller's line
  // and UNKNOWN_CULLING_PROJECT is answered; other codes go through the generic database
  // translation.
  if (error.errorCode() == database::DatabaseErrorCode::EMPTY_RESULT) {
    detail::logError(handler.c_str(), "handleRequest", line, culling_texts::kUnknownProject,
                     "\"" + projectName + "\"");
    return errorResponse(request, protocol_error::UNKNOWN_CULLING_PROJECT);
  }
  return common_requests::createErrorResponse(error.errorCode(), error.description(), request,
                                              handler, culling_texts::kGetConfigurationOperation);
}

}  // namespace qor::lrplugin::request_handling::request_handler
