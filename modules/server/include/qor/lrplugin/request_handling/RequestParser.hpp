#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qor/lrplugin/request_handling/BaseRequest.hpp"

namespace qor::lrplugin::request_handling {

// Turns request frames into request objects. A frame is the version byte
// (30), the type byte and the payload of the type, all numbers little-endian,
// without length, checksum or terminator; bytes after the last field of a
// payload are ignored.
//
// Stateless: every function may run on any number of threads at once; the
// only shared datum is the request-id counter of BaseRequest. Failures are
// logged to "err" behind "[in RequestParser::<function>:<line>] ".
class RequestParser {
 public:
  using Frame = std::vector<unsigned char>;

  static constexpr std::uint8_t PROTOCOL_VERSION = 30;
  // Where every payload starts.
  static constexpr std::size_t PAYLOAD_OFFSET = 2;

  // The request of the frame, with version 30, or a BadRequest: code 1 for a
  // frame shorter than two bytes or a payload that cannot be read (version
  // 0), code 2 for another version byte (which the version holds), code 3 for
  // an unknown type byte (version 30). Never empty; lets no exception out for
  // a malformed frame (only running out of memory while building the
  // BadRequest itself can escape).
  static std::shared_ptr<BaseRequest> parseRequest(Frame const& frame);

  // The request of one type with payload from the payload at `offset`, or
  // empty when the payload is shorter than the type's minimum or cannot be
  // read (the reason is logged). Throws nothing but running out of memory
  // while logging. Called by parseRequest with offset 2.

  // Photo batches
  static std::shared_ptr<BaseRequest> parseInitializePhotoRequest(Frame const& frame,
                                                                  std::size_t offset);
  static std::shared_ptr<BaseRequest> parseCompletePhotoRequest(Frame const& frame,
                                                                std::size_t offset);
  static std::shared_ptr<BaseRequest> parseUpdatePhotoRequest(Frame const& frame,
                                                              std::size_t offset);
  static std::shared_ptr<BaseRequest> parseExtendedAnalysisRequest(Frame const& frame,
                                                                   std::size_t offset);

  // Photos, tags and searches
  static std::shared_ptr<BaseRequest> parseConsistencyCheckRequest(Frame const& frame,
                                                                   std::size_t offset);
  static std::shared_ptr<BaseRequest> parseDeregisterPhotoRequest(Frame const& frame,
                                                                  std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetPhotoTagsRequest(Frame const& frame,
                                                               std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetSimilarPhotosRequest(Frame const& frame,
                                                                   std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetPhotosByKeywordRequest(Frame const& frame,
                                                                     std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetPhotosByFaceFeaturesRequest(Frame const& frame,
                                                                          std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetSimilarFacesRequest(Frame const& frame,
                                                                  std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetPhotoFaceRegionsRequest(Frame const& frame,
                                                                      std::size_t offset);
  static std::shared_ptr<BaseRequest> parseDrawPhotoFaceRegionsRequest(Frame const& frame,
                                                                       std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetPhotosByTextPromptRequest(Frame const& frame,
                                                                        std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetNeedExtendedAnalysisRequest(Frame const& frame,
                                                                          std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetPhotosFaceRegionsRequest(Frame const& frame,
                                                                       std::size_t offset);

  // Service, maintenance and asynchronous tasks
  static std::shared_ptr<BaseRequest> parseRemoveFeaturePluginsRequest(Frame const& frame,
                                                                       std::size_t offset);
  static std::shared_ptr<BaseRequest> parseBackupDatabaseRequest(Frame const& frame,
                                                                 std::size_t offset);
  static std::shared_ptr<BaseRequest> parseAddUpdateStepRequest(Frame const& frame,
                                                                std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetAsyncTaskStatusRequest(Frame const& frame,
                                                                     std::size_t offset);
  static std::shared_ptr<BaseRequest> parseCancelAsyncTaskRequest(Frame const& frame,
                                                                  std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetAsyncTaskResultDuplicatesRequest(Frame const& frame,
                                                                               std::size_t offset);

  // Duplicates and clustering
  static std::shared_ptr<BaseRequest> parseFindDuplicatesRequest(Frame const& frame,
                                                                 std::size_t offset);
  static std::shared_ptr<BaseRequest> parseRefineDuplicatesRequest(Frame const& frame,
                                                                   std::size_t offset);
  static std::shared_ptr<BaseRequest> parseFilterDuplicatesRequest(Frame const& frame,
                                                                   std::size_t offset);
  static std::shared_ptr<BaseRequest> parseClusterTimestampsRequest(Frame const& frame,
                                                                    std::size_t offset);

  // Culling
  static std::shared_ptr<BaseRequest> parseStartCullingRequest(Frame const& frame,
                                                               std::size_t offset);
  static std::shared_ptr<BaseRequest> parseVerifyCullingProjectRequest(Frame const& frame,
                                                                       std::size_t offset);
  static std::shared_ptr<BaseRequest> parseAdjustCullingRequest(Frame const& frame,
                                                                std::size_t offset);
  static std::shared_ptr<BaseRequest> parseGetCullingProjectConfigurationRequest(
      Frame const& frame, std::size_t offset);
  static std::shared_ptr<BaseRequest> parseCullingConsistencyCheckRequest(Frame const& frame,
                                                                          std::size_t offset);
  static std::shared_ptr<BaseRequest> parseSortCullingClusterPhotosRequest(Frame const& frame,
                                                                           std::size_t offset);
  static std::shared_ptr<BaseRequest> parseCullingSmartSelectionRequest(Frame const& frame,
                                                                        std::size_t offset);
  static std::shared_ptr<BaseRequest> parseRenameCullingClusterRequest(Frame const& frame,
                                                                       std::size_t offset);
  static std::shared_ptr<BaseRequest> parseCleanUpCullingSubcollectionRequest(Frame const& frame,
                                                                              std::size_t offset);
};

}  // namespace qor::lrplugin::request_handling
