#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetSimilarPhotosRequest.hpp"
#include "qor/tessiv/api/ApiResults.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Searches photos similar to example photos by content (mode 1) or colour
// (mode 2); the examples are registered photos by custom id or files by URI
// or path. In the custom-id search the first example heads the answer while
// only exact matches precede it. Refuses to run before initialize().
class RequestHandlerGetSimilarPhotos final : public RequestHandler<GetSimilarPhotosRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetSimilarPhotos"; }
  std::unique_ptr<BaseResponse> handleRequest(GetSimilarPhotosRequest const& request) override;

 private:
  std::unique_ptr<BaseResponse> handleRequestCustomId(GetSimilarPhotosRequest const& request,
                                                      std::string const& featureType,
                                                      std::vector<int> const& examples,
                                                      float distanceLimit);
  std::unique_ptr<BaseResponse> handleRequestFileUri(GetSimilarPhotosRequest const& request,
                                                     std::string const& featureType,
                                                     std::vector<std::string> const& examples,
                                                     float distanceLimit);
};

// The custom ids (low 32 bits) of the ranking in order, entries without one
// left out, except that `firstExample` is moved to the front while no
// non-zero distance has been met before it: the example itself heads the
// exact matches.
std::vector<int> examplesFirst(qor::tessiv::api::ImagesResult::Ranking const& ranking,
                               qor::tessiv::api::CustomIdsByFileUri const& customIds,
                               std::optional<int> firstExample);

}  // namespace qor::lrplugin::request_handling::request_handler
