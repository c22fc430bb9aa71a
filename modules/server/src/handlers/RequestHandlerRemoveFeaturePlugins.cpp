/*
 * Removes the engine plugins named by the request's feature types and bitcode mapper types. The
 * joined names are logged first, and the request gets an OkayResponse unless the engine reports a
 * nonzero status.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerRemoveFeaturePlugins.hpp"

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

std::unique_ptr<BaseResponse> RequestHandlerRemoveFeaturePlugins::handleRequest(
    RemoveFeaturePluginsRequest const& request) {
  checkInitialized();
  std::vector<std::string> const featureTypes = request.featureTypes();
  std::vector<std::string> const mapperTypes = request.bitcodeMapperTypes();
  std::string names;
  // Both lists are joined in order into one log text, with the separator only between names.
  // Features {a, b} and mappers {c} give a, b and c with kNameSeparator between each pair.
  for (auto const* list : {&featureTypes, &mapperTypes}) {
    for (std::string const& name : *list) {
      if (!names.empty()) names += texts::kNameSeparator;
      names += name;
    }
  }
  detail::logInfo(getName() + std::string(texts::kRemove) + names);
  // The first and last lists of the removal data are passed empty, so only the two requested lists
  // name what is removed.
  auto const result = api::removePlugins(api::RemovePluginsData({}, featureTypes, mapperTypes, {}));
  if (result->statusCode != 0) {
    return common_requests::createErrorResponse(*result, request, getName(),
                                                texts::kApiRemovePlugins);
  }
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler
