#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotoFaceRegionsRequest.hpp"
#include "qor/tessiv/api/ApiResults.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Answers the frontal faces of one photo with their focus state: 1 and the
// focus-check tagger's "face_in_focus_score" when stored, 2 when the photo
// has no focus results, 3 when they lack the face or the score. A photo in
// state 2 whose request allows it and carries pixels is judged once from
// those pixels (downscaled first) and the results are stored. Failures of
// the frontal-face lookup leave as exceptions. Refuses to run before
// initialize().
class RequestHandlerGetPhotoFaceRegions final : public RequestHandler<GetPhotoFaceRegionsRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetPhotoFaceRegions"; }
  std::unique_ptr<BaseResponse> handleRequest(GetPhotoFaceRegionsRequest const& request) override;
};

// Focus state and focus value by region id.
using FocusStates = std::map<unsigned long long, std::uint8_t>;
using FocusValues = std::map<unsigned long long, float>;

// The focus state and value of every id of `regionIds` from the tagger
// results of `fileUri`: 2 and 0 when the file or the "FocusCheckTagger" has
// no entry; 3 and 0 when no region result has the id or carries
// "face_in_focus_score"; else 1 and that score. Both maps hold every id.
std::pair<FocusStates, FocusValues> getFocusValues(
    qor::tessiv::api::RecommendedTagsResult::RecommendedTags const& results,
    std::string const& fileUri, std::vector<unsigned long long> const& regionIds);

// The encoded image `data` downscaled so that its longer side is
// `maximumDimension` (the target computed in 32-bit float, never enlarging),
// re-encoded as JPEG; the bytes as sent when the target is not smaller, and
// when decoding, resizing or encoding fails or throws (logged).
std::vector<unsigned char> _resizeImageData(std::vector<unsigned char> const& data,
                                            unsigned int maximumDimension);

}  // namespace qor::lrplugin::request_handling::request_handler
