#pragma once

#include <memory>
#include <string>
#include <utility>

#include "qor/lrplugin/request_handling/request_handler/BatchRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/ExtendedAnalysisRequest.hpp"
#include "qor/tessiv/api/data/ApiTypes.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Runs the extended analysis of registered photos through the batch
// processor, never with a thread limit: the face tags at full resolution
// where a frontal face lacks them, then the sharpness and exposure taggers.
// The workers' cancellation of photo batches leaves it running. Runs also
// before initialize().
class RequestHandlerExtendedAnalysis final : public BatchRequestHandler<ExtendedAnalysisRequest> {
 public:
  static constexpr char MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID[] = "RequestHandlerExtendedAnalysis";
  // Minimum preview size of the computing calls: 1920 x 1080.
  static constexpr unsigned int MINIMUM_PREVIEW_SQUARE_PIXEL = 2073600;

  using BatchRequestHandler::BatchRequestHandler;
  using RequestHandler::handleRequest;
  std::string getName() const override { return MULTIPLE_PHOTOS_PROCESSOR_CLIENT_ID; }
  std::unique_ptr<BaseResponse> handleRequest(ExtendedAnalysisRequest const& request) override;

  // Runs on an analysis thread; an unknown photo ends with code 103.
  static PhotoAnalysisResult processPhoto(UninitializedPhoto const& photo);
  // The photo has a frontal face of "PortraitTagger" and no "FullSizeTagger"
  // results; false on any failure.
  static bool photoNeedPortraitTaggerHighResolution(std::string const& fileUri);
  // (photoId, protocol error code) of computing and storing the face tags at
  // full resolution from the pixels of `analysedUri`.
  static std::pair<int, std::uint32_t> processPhotoWithPortraitTagger(
      int photoId, std::string const& fileUri, std::string const& analysedUri,
      qor::tessiv::api::ImageProperties const& properties,
      std::shared_ptr<qor::tessiv::api::ImageRegion> const& region);
  // The same for the sharpness and exposure taggers, reading what is stored.
  static std::pair<int, std::uint32_t> processPhotoWithRecommendationTaggers(
      int photoId, std::string const& fileUri, std::string const& analysedUri,
      qor::tessiv::api::ImageProperties const& properties,
      std::shared_ptr<qor::tessiv::api::ImageRegion> const& region);
};

}  // namespace qor::lrplugin::request_handling::request_handler
