/*
 * Returns a photo's frontal face regions, each with a focus state and a focus value. It first
 * reads the focus-check tagger results stored under the registered URI. If the photo has no such
 * results and the client sent image bytes, it calculates and stores focus from those bytes,
 * downscaled to imageSize when that is above 1, and then rebuilds the focus maps. getFocusValues
 * gives each region id a state of 1 when scored, 2 when the photo has no focus-check results, and
 * 3 when results exist but this region has no focus annotation.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotoFaceRegions.hpp"

#include <cmath>
#include <exception>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HandlerTexts.hpp"
#include "PluginNames.hpp"
#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/FaceRegionsResponse.hpp"
#include "qor/raw/ImageLimits.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

namespace {

// Logging scope for this file's failures.
constexpr char _scope[] = "RequestHandlerGetPhotoFaceRegions";
constexpr std::uint8_t _scored = 1;
constexpr std::uint8_t _noResults = 2;
constexpr std::uint8_t _notJudged = 3;

// True when every region id has both a state and a value; an empty id list gives true.
bool _coversAll(std::pair<FocusStates, FocusValues> const& focus,
                std::vector<unsigned long long> const& regionIds) {
  for (unsigned long long const id : regionIds) {
    if (focus.first.count(id) == 0 || focus.second.count(id) == 0) return false;
  }
  return true;
}

// The (downscaled) bytes, or the bytes as sent when anything fails.
std::vector<unsigned char> _resized(std::vector<unsigned char> const& data,
                                    unsigned int maximumDimension) {
  // Only bytes that declare a size within the process's pixel limit are
  // decoded; the engine applies the same limit to the bytes sent on.
  auto const declared = qor::raw::declaredImageSize(data.data(), data.size());
  // Bytes are only decoded when they declare a size within the pixel limit; otherwise image stays
  // empty and the original bytes are returned.
  cv::Mat const image = declared && qor::raw::isWithinPixelLimit(*declared)
                            ? cv::imdecode(data, cv::IMREAD_COLOR)
                            : cv::Mat();
  if (image.empty()) {
    detail::logError(_scope, "_resizeImageData", __LINE__, texts::kResizeDecodeFailed);
    return data;
  }
  // The longer side is set to maximumDimension and the other side is scaled and rounded down; for
  // example 2000x1000 with 500 gives 500x250, and 1000x2000 gives 250x500.
  float const aspect = static_cast<float>(image.cols) / static_cast<float>(image.rows);
  float const side = static_cast<float>(maximumDimension);
  cv::Size const target = aspect < 1.0F ? cv::Size(static_cast<int>(std::floor(aspect * side)),
                                                   static_cast<int>(maximumDimension))
                                        : cv::Size(static_cast<int>(maximumDimension),
                                                   static_cast<int>(std::floor(side / aspect)));
  // Images are never enlarged; for example 400x200 with 500 would become 500x250, so the original
  // bytes are sent.
  if (target.width > image.cols || target.height > image.rows) return data;
  // An unchanged size skips re-encoding.
  if (target.width == image.cols && target.height == image.rows) return data;
  cv::Mat resized;
  cv::resize(image, resized, target, /*fx=*/0, /*fy=*/0, cv::INTER_LINEAR);
  if (resized.empty()) {
    detail::logError(_scope, "_resizeImageData", __LINE__, texts::kResizeFailed);
    return data;
  }
  std::vector<unsigned char> jpeg;
  // The result is always JPEG, whatever format was sent.
  if (!cv::imencode(".jpg", resized, jpeg)) {
    detail::logError(_scope, "_resizeImageData", __LINE__, texts::kResizeEncodeFailed);
    return data;
  }
  return jpeg;
}

}  // namespace

// Every region id gets an entry. If the photo or its focus-check tagger is absent, the state is
// _noResults; otherwise it is _notJudged unless the first region with that id carries the focus
// annotation, which gives _scored with its confidence. The value stays 0 when not scored.
std::pair<FocusStates, FocusValues> getFocusValues(
    api::RecommendedTagsResult::RecommendedTags const& results, std::string const& fileUri,
    std::vector<unsigned long long> const& regionIds) {
  std::pair<FocusStates, FocusValues> focus;
  auto const photo = results.find(fileUri);
  // Finds the focus-check tagger's region list for this photo, or null when the photo or the
  // tagger is absent.
  auto const* regions = [&]() -> std::vector<api::RecommendedTagsResult::RegionTags> const* {
    if (photo == results.end()) return nullptr;
    auto const tagger = photo->second.find(std::string(plugin_names::kFocusCheckTagger));
    return tagger == photo->second.end() ? nullptr : &tagger->second;
  }();
  for (unsigned long long const id : regionIds) {
    std::uint8_t state = regions == nullptr ? _noResults : _notJudged;
    float value = 0.0F;
    if (regions != nullptr) {
      for (auto const& [text, region, regionId, triples] : *regions) {
        if (static_cast<unsigned long long>(regionId) != id) continue;
        for (auto const& [annotation, tagger, confidence] : triples) {
          if (annotation == texts::kFocusAnnotation) {
            state = _scored;
            value = confidence;
            break;
          }
        }
        // Only the first region whose id matches is checked.
        break;
      }
    }
    focus.first[id] = state;
    focus.second[id] = value;
  }
  return focus;
}

// Whatever the failure, the original bytes are returned, so the tagger still gets an image.
std::vector<unsigned char> _resizeImageData(std::vector<unsigned char> const& data,
                                            unsigned int maximumDimension) {
  // Client bytes may be anything; no failure of decoding them may reach the
  // worker, which would take an allocation failure for the server's own.
  try {
    return _resized(data, maximumDimension);
  } catch (std::exception const& error) {
    detail::logError(_scope, "_resizeImageData", __LINE__, texts::kResizeDecodeFailed,
                     std::string(": ") + error.what());
  } catch (...) {
    detail::logError(_scope, "_resizeImageData", __LINE__, texts::kResizeDecodeFailed);
  }
  return data;
}

std::unique_ptr<BaseResponse> RequestHandlerGetPhotoFaceRegions::handleRequest(
    GetPhotoFaceRegionsRequest const& request) {
  checkInitialized();
  unsigned long long const customId = customIdOf(request.photoId());
  auto const faces = common_requests::getFrontalFaceRegions(customId);
  // A photo without frontal faces gets an empty list before any registration check or tagger call.
  if (faces.empty()) return respond<FaceRegionsResponse>(request, std::vector<FaceRegionData>{});
  std::vector<unsigned long long> regionIds;
  for (auto const& [regionId, rect] : faces) regionIds.push_back(regionId);

  // An unregistered or refused photo returns the prepared refusal unchanged.
  RegisteredPhoto registered = registeredPhoto(request, request.photoId(), getName());
  if (registered.refusal) return std::move(registered.refusal);
  std::string const& fileUri = registered.fileUri;

  // READ mode only returns stored results and never calculates.
  auto const read = api::getRecommendedTags(
      api::GetRecommendedTagsData({fileUri}, {}, api::RecommendedTagsMode::READ,
                                  {std::string(plugin_names::kFocusCheckTagger)}));
  if (read->status.statusCode != 0) {
    detail::logError(_scope, "handleRequest", __LINE__, texts::kRecommendedTagsRead,
                     read->status.description);
    return common_requests::createErrorResponse(read->status, request, getName(),
                                                texts::kApiGetRecommendedTagsRead);
  }
  auto focus = getFocusValues(read->recommendedTags, fileUri, regionIds);
  if (!_coversAll(focus, regionIds)) {
    detail::logError(_scope, "handleRequest", __LINE__, texts::kFocusMissingAfterRead);
    return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }

  bool unjudged = false;
  // _noResults is set for the whole photo, so either every region triggers calculation or none
  // does; _notJudged regions never do.
  for (auto const& [id, state] : focus.first) unjudged = unjudged || state == _noResults;
  // Calculation needs the client's bytes, and without them the read values are returned.
  if (unjudged && request.useImageData() && !request.imageData().empty()) {
    // An imageSize of 0 or 1 sends the bytes as received.
    std::vector<unsigned char> const bytes =
        request.imageSize() > 1 ? _resizeImageData(request.imageData(), request.imageSize())
                                : request.imageData();
    api::GetRecommendedTagsData data({fileUri}, {}, api::RecommendedTagsMode::CALCULATE_AND_STORE,
                                     {std::string(plugin_names::kFocusCheckTagger)});
    // The registered URI is analysed from the placeholder key, and setImageData must use the same
    // key so the tagger finds the in-memory bytes.
    data.setFileUrisToAnalyze({{fileUri, std::string(texts::kPlaceholderFileUri)}});
    data.setImageData(std::string(texts::kPlaceholderFileUri), bytes);
    auto const calculated = api::getRecommendedTags(data);
    if (calculated->status.statusCode != 0) {
      detail::logError(_scope, "handleRequest", __LINE__, texts::kRecommendedTagsCalculate,
                       calculated->status.description);
      return common_requests::createErrorResponse(calculated->status, request, getName(),
                                                  texts::kApiGetRecommendedTagsCalculate);
    }
    // The calculated results replace the read ones; a region can still be _noResults if the tagger
    // produced nothing for the photo.
    focus = getFocusValues(calculated->recommendedTags, fileUri, regionIds);
  }

  std::vector<FaceRegionData> regions;
  // Regions come back in the order getFrontalFaceRegions gave them, with the region id narrowed to
  // 32 bits.
  for (auto const& [regionId, rect] : faces) {
    auto const state = focus.first.find(regionId);
    auto const value = focus.second.find(regionId);
    if (state == focus.first.end() || value == focus.second.end()) {
      detail::logError(_scope, "handleRequest", __LINE__, texts::kFocusMissing);
      return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
    }
    regions.emplace_back(static_cast<std::uint32_t>(regionId), rect.center.x, rect.center.y,
                         rect.size.width, rect.size.height, rect.angle, state->second,
                         value->second);
  }
  return respond<FaceRegionsResponse>(request, regions);
}

}  // namespace qor::lrplugin::request_handling::request_handler
