#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qor/lrplugin/request_handling/request_handler/DatabaseRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/VerifyCullingProjectRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Compares the clusters the plug-in shows with the stored project, reading
// only: VerifiedCullingProjectResponse with the project's photos, the stored
// clusters rebuilt where a counterpart exists, photos moved into people
// clusters, photos new to the project, photos lacking the extended analysis
// (when asked) and the subcollection types that no longer agree.
class RequestHandlerVerifyCullingProject final
    : public DatabaseRequestHandler<VerifyCullingProjectRequest> {
 public:
  using DatabaseRequestHandler::DatabaseRequestHandler;
  using RequestHandler<VerifyCullingProjectRequest>::handleRequest;
  std::string getName() const override { return "RequestHandlerVerifyCullingProject"; }
  std::unique_ptr<BaseResponse> handleRequest(VerifyCullingProjectRequest const& request) override;
};

// The elements of `first` that `second` does not match, ascending: of a
// repeated value, as many copies as `first` holds beyond `second`'s count.
std::vector<int> comparePhotoLists(std::vector<int> first, std::vector<int> second);

// Appends to `target`, in the order of `photos`, every photo that is neither
// in `excluded` nor already in `target` (counting photos this call appended).
void addPhotos(std::vector<int> const& photos, std::vector<int>& target,
               std::vector<int> const& excluded);

// The photos of the received clusters (distinct, first-seen order) that
// still lack the extended analysis, leaving out `newPhotoIds` and photos the
// engine does not know. Throws ErrorWithCode when the file URI lookup fails.
std::vector<int> determinePhotosMissingExtendedAnalysis(
    std::vector<model::CullingCluster> const& clusters, std::vector<int> const& newPhotoIds);

}  // namespace qor::lrplugin::request_handling::request_handler
