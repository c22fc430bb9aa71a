#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/ClusterTimestampsRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Groups photos taken without a gap longer than the threshold; groups of one
// photo and, with a source set, groups lacking either set are dropped.
// Refuses to run before initialize().
class RequestHandlerClusterTimestamps final : public RequestHandler<ClusterTimestampsRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerClusterTimestamps"; }
  std::unique_ptr<BaseResponse> handleRequest(ClusterTimestampsRequest const& request) override;
};

// The clusters (custom ids, cut to their low 32 bits) of two photos or more
// in the engine's order; with `sourcePhotos` not empty only those holding a
// photo of each list.
std::vector<std::vector<int>> keptTimestampClusters(
    std::vector<std::vector<unsigned long long>> const& clusters,
    std::vector<int> const& searchPhotos, std::vector<int> const& sourcePhotos);

}  // namespace qor::lrplugin::request_handling::request_handler
