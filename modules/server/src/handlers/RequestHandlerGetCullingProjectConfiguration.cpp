/*
 * Reads the stored culling configuration of one named project from the database and returns it.
 * The work runs inside answerFailures, with a FailureShape naming this operation, so anything the
 * lambda does not answer itself leaves it there.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetCullingProjectConfiguration.hpp"

#include "culling/CullingFailures.hpp"
#include "culling/CullingHandlerTexts.hpp"
#include "qor/lrplugin/database/operations/GetCullingConfigurationOperation.hpp"
#include "qor/lrplugin/database/results/CullingConfigurationResult.hpp"
#include "qor/lrplugin/request_handling/responses/CullingConfigurationResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

std::unique_ptr<BaseResponse> RequestHandlerGetCullingProjectConfiguration::handleRequest(
    GetCullingProjectConfigurationRequest const& request) {
  checkInitialized();
  // The shape records the operation name, this line and the retrieval text for failures handled by
  // answerFailures.
  FailureShape const shape{culling_texts::kGetConfigurationOperation, __LINE__,
                           culling_texts::kDuringRetrieval};
  return answerFailures(request, getName(), shape, [&]() -> std::unique_ptr<BaseResponse> {
    database::CullingConfigurationResult result;
    // Database errors from this read are answered as a configuration failure naming the project;
    // other exceptions leave the lambda to answerFailures.
    try {
      database_->executeOperation(database::GetCullingConfigurationOperation(request.projectName()),
                                  result);
    } catch (database::DatabaseException const& error) {
      return answerConfigurationFailure(error, request, getName(), __LINE__, request.projectName());
    }
    // The reply is built from the configuration the operation put into result.
    return respond<CullingConfigurationResponse>(request, result.configuration());
  });
}

}  // namespace qor::lrplugin::request_handling::request_handler
