// Photos, tags and searches: types 2, 3, 8, 12, 15, 17, 23, 24, 26, 51, 56
// and 65.

#include "PayloadParsing.hpp"
#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/requests/ConsistencyCheckRequest.hpp"
#include "qor/lrplugin/request_handling/requests/DeregisterPhotoRequest.hpp"
#include "qor/lrplugin/request_handling/requests/DrawPhotoFaceRegionsRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetNeedExtendedAnalysisRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotoFaceRegionsRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotoTagsRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotosByFaceFeaturesRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotosByKeywordRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotosByTextPromptRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotosFaceRegionsRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetSimilarFacesRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetSimilarPhotosRequest.hpp"

namespace qor::lrplugin::request_handling {

namespace {

using detail::FrameReader;
using detail::moreBuffer;
using detail::moreBytes;
using detail::numberOfPhotos;
using detail::parsePayload;
using Frame = RequestParser::Frame;

// The selector of the examples of type 2 that announces custom ids; any other
// value announces file URIs or paths.
constexpr std::uint8_t EXAMPLES_BY_CUSTOM_ID = 1;

}  // namespace

// Every parse function below follows the same steps: parsePayload builds the request, checks the
// up-front minimum, reads the fields in wire order, and returns null after logging any failure.
// Bytes left after the last field are not looked at.
std::shared_ptr<BaseRequest> RequestParser::parseConsistencyCheckRequest(Frame const& frame,
                                                                         std::size_t offset) {
  // The minimum of 4 covers the count; the ids must then fill count × 4 bytes, so count 3 needs 12
  // more.
  return parsePayload<ConsistencyCheckRequest>(
      __func__, frame, offset, moreBuffer(4),
      [](auto& request, FrameReader& in) { request.setPhotoIds(in.list<int>()); });
}

std::shared_ptr<BaseRequest> RequestParser::parseDeregisterPhotoRequest(Frame const& frame,
                                                                        std::size_t offset) {
  // One i32 photo id, which is all the 4-byte minimum covers.
  return parsePayload<DeregisterPhotoRequest>(
      __func__, frame, offset, moreBuffer(4),
      [](auto& request, FrameReader& in) { request.setPhotoId(in.value<int>()); });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetPhotoTagsRequest(Frame const& frame,
                                                                     std::size_t offset) {
  // Same layout as the deregistration: one i32 photo id.
  return parsePayload<GetPhotoTagsRequest>(
      __func__, frame, offset, moreBuffer(4),
      [](auto& request, FrameReader& in) { request.setPhotoId(in.value<int>()); });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetSimilarPhotosRequest(Frame const& frame,
                                                                         std::size_t offset) {
  // 23 = 4 limit + 1 bool + 1 search mode + 4 distance + 4 tag count + 1 example selector + 4
  // example count + 4 photo id count.
  return parsePayload<GetSimilarPhotosRequest>(__func__, frame, offset, moreBuffer(23),
                                               [](auto& request, FrameReader& in) {
                                                 request.setLimit(in.value<std::uint32_t>());
                                                 request.setUseBitcodes(in.boolean());
                                                 // The search mode is one byte passed on unchanged.
                                                 request.setSearchMode(in.byte());
                                                 request.setDistanceLimit(in.value<float>());
                                                 // Tags, like every string list here, must hold only
                                                 // non-empty strings; a zero count is allowed.
                                                 request.setTags(in.listOfString());
                                                 // The selector is read before the examples and
                                                 // decides their form: 1 gives a list of i32 custom
                                                 // ids, and any other byte gives a list of non-empty
                                                 // strings.
                                                 if (in.byte() == EXAMPLES_BY_CUSTOM_ID) {
                                                   request.setExamplePhotos(in.list<int>());
                                                 } else {
                                                   request.setExamplePhotos(in.listOfString());
                                                 }
                                                 request.setPhotoIds(in.list<int>());
                                               });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetPhotosByKeywordRequest(Frame const& frame,
                                                                           std::size_t offset) {
  // 15 is only the up-front check; each later read throws on its own when the bytes run out.
  return parsePayload<GetPhotosByKeywordRequest>(__func__, frame, offset, moreBuffer(15),
                                                 [](auto& request, FrameReader& in) {
                                                   request.setGetCount(in.boolean());
                                                   request.setInvertSortOrder(in.boolean());
                                                   request.setUseReSort(in.boolean());
                                                   request.setLimit(in.value<std::uint32_t>());
                                                   request.setTags(in.listOfString());
                                                   request.setTagMode(in.byte());
                                                   request.setExcludedTags(in.listOfString());
                                                   request.setPhotoIds(in.list<int>());
                                                 });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetPhotosByFaceFeaturesRequest(
    Frame const& frame, std::size_t offset) {
  // 13 is only the up-front check; as elsewhere, each read throws when the bytes run out.
  return parsePayload<GetPhotosByFaceFeaturesRequest>(__func__, frame, offset, moreBuffer(13),
                                                      [](auto& request, FrameReader& in) {
                                                        request.setGetCount(in.boolean());
                                                        request.setLimit(in.value<std::uint32_t>());
                                                        request.setTags(in.listOfString());
                                                        // Face features are one byte each, with a u32 count
                                                        // checked against the bytes left before the list is
                                                        // copied.
                                                        request.setFaceFeatures(in.listOfOneByte());
                                                        request.setPhotoIds(in.list<int>());
                                                      });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetSimilarFacesRequest(Frame const& frame,
                                                                        std::size_t offset) {
  // 34 = 4 limit + 4 + 4 for the two tag counts + 1 tag mode + 4 excluded count + 4 distance + 4
  // example count + 4 region entry count + 1 conjunction + 4 photo id count.
  return parsePayload<GetSimilarFacesRequest>(
      __func__, frame, offset, moreBuffer(34), [](auto& request, FrameReader& in) {
        request.setLimit(in.value<std::uint32_t>());
        request.setFilterTags(in.listOfString());
        request.setTags(in.listOfString());
        request.setTagMode(in.byte());
        request.setExcludedTags(in.listOfString());
        request.setDistanceLimit(in.value<float>());
        request.setExamplePhotoIds(in.list<int>());
        // A photo id that repeats keeps its first list; the later one is read
        // and dropped.
        std::uint32_t const count = in.value<std::uint32_t>();
        // The entry count is not checked against the bytes left and nothing is reserved, so a
        // large count fails only when the reads run out.
        for (std::uint32_t i = 0; i < count; ++i) {
          // The id goes into a local so that it is read before its list, since the order of call
          // arguments is unspecified; id 7 followed by the list [1, 2] stays paired.
          int const photoId = in.value<int>();
          request.addRegionIds(photoId, in.list<int>());
        }
        request.setConjunction(in.byte());
        request.setPhotoIds(in.list<int>());
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetPhotoFaceRegionsRequest(Frame const& frame,
                                                                            std::size_t offset) {
  // Only the photo id is checked up front; the flag, the u32 image size and the image bytes are
  // read after it.
  return parsePayload<GetPhotoFaceRegionsRequest>(__func__, frame, offset, moreBuffer(4),
                                                  [](auto& request, FrameReader& in) {
                                                    request.setPhotoId(in.value<int>());
                                                    request.setUseImageData(in.boolean());
                                                    // The image size is stored as sent and not compared
                                                    // with the length of the byte list that follows.
                                                    request.setImageSize(in.value<std::uint32_t>());
                                                    // The image bytes come as a u32 count and that many
                                                    // bytes; a count of 0 gives empty image data.
                                                    request.setImageData(in.listOfOneByte());
                                                  });
}

std::shared_ptr<BaseRequest> RequestParser::parseDrawPhotoFaceRegionsRequest(Frame const& frame,
                                                                             std::size_t offset) {
  // 13 = 4 photo id + 1 label number + 4 + 4 for the two path lengths; both paths must be
  // non-empty.
  return parsePayload<DrawPhotoFaceRegionsRequest>(
      __func__, frame, offset, moreBuffer(13), [](auto& request, FrameReader& in) {
        request.setPhotoId(in.value<int>());
        request.setFirstLabelNumber(in.byte());
        // The string reader also refuses a NUL byte, so neither path can be cut short.
        request.setInputImagePath(in.string(/*allowEmpty=*/false));
        request.setOutputImagePath(in.string(/*allowEmpty=*/false));
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetPhotosByTextPromptRequest(Frame const& frame,
                                                                              std::size_t offset) {
  // 17 = 4 text length + 1 language + 4 limit + 4 distance + 4 id count.
  return parsePayload<GetPhotosByTextPromptRequest>(
      __func__, frame, offset, moreBuffer(17), [](auto& request, FrameReader& in) {
        request.setText(in.string(/*allowEmpty=*/false));
        // The language here is one raw byte, not cast to an enumeration.
        request.setLanguage(in.byte());
        request.setLimit(in.value<std::uint32_t>());
        request.setDistanceLimit(in.value<float>());
        request.setSearchPhotoIds(in.list<int>());
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetNeedExtendedAnalysisRequest(
    Frame const& frame, std::size_t offset) {
  // Only the logged message differs from the consistency check: numberOfPhotos names the missing
  // photo count.
  return parsePayload<GetNeedExtendedAnalysisRequest>(
      __func__, frame, offset, numberOfPhotos(4),
      [](auto& request, FrameReader& in) { request.setPhotoIds(in.list<int>()); });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetPhotosFaceRegionsRequest(Frame const& frame,
                                                                             std::size_t offset) {
  // A bare id list again, with moreBytes choosing the logged message for payloads under 4 bytes.
  return parsePayload<GetPhotosFaceRegionsRequest>(
      __func__, frame, offset, moreBytes(4),
      [](auto& request, FrameReader& in) { request.setPhotoIds(in.list<int>()); });
}

}  // namespace qor::lrplugin::request_handling
