#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/CullingSmartSelectionRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Runs the automatic selection over the clusters the plug-in sends (people
// clusters with their stored face regions) and stores the new "Selected"
// cluster with the configuration: PhotosResponse of the selected photos. A
// failure stores nothing.
class RequestHandlerCullingSmartSelection final
    : public DatabaseRequestHandler<CullingSmartSelectionRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;
  using RequestHandler<CullingSmartSelectionRequest>::handleRequest;
  std::string getName() const override { return "RequestHandlerCullingSmartSelection"; }
  std::unique_ptr<BaseResponse> handleRequest(CullingSmartSelectionRequest const& request) override;
};

// The name of a relevant-groupings value for the log ("PEOPLE", ...,
// "CONTENT_VISUAL_SIMILARITY"); std::out_of_range "map::at:  key not found"
// for a value outside 1 to 10.
std::string relevantGroupingsToString(model::SmartSelectionRelevantGroupings const& groupings);

}  // namespace qor::lrplugin::request_handling::request_handler
