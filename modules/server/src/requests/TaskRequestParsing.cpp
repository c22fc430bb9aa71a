// Service, maintenance, asynchronous tasks, duplicates and clustering: types
// 33 to 41 and 53.

#include "PayloadParsing.hpp"
#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/requests/AddUpdateStepRequest.hpp"
#include "qor/lrplugin/request_handling/requests/BackupDatabaseRequest.hpp"
#include "qor/lrplugin/request_handling/requests/CancelAsyncTaskRequest.hpp"
#include "qor/lrplugin/request_handling/requests/ClusterTimestampsRequest.hpp"
#include "qor/lrplugin/request_handling/requests/FilterDuplicatesRequest.hpp"
#include "qor/lrplugin/request_handling/requests/FindDuplicatesRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetAsyncTaskResultDuplicatesRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/lrplugin/request_handling/requests/RefineDuplicatesRequest.hpp"
#include "qor/lrplugin/request_handling/requests/RemoveFeaturePluginsRequest.hpp"

namespace qor::lrplugin::request_handling {

namespace {

using detail::FrameReader;
using detail::moreBuffer;
using detail::parsePayload;
using Frame = RequestParser::Frame;

// A u32 count and that many inner lists. Every inner list takes at least its
// 4-byte count, so a count that the remaining bytes cannot hold is refused
// before anything is sized from it.
template <class ReadInner>
auto _listOfLists(FrameReader& in, ReadInner readInner) {
  // The 4 is the smallest size one inner list can take, which feeds the bound described above; the
  // count itself is a u32 read from the frame.
  std::uint32_t const count = in.checkedCount(4, texts::kExpectedListOfLists);
  // decltype does not run readInner, so nothing is read here; the element type is whatever the
  // reader returns, std::vector<int> for _ids and std::vector<std::string> for _paths.
  std::vector<decltype(readInner(in))> lists;
  // One allocation for the outer vector, made only after the count has passed the check.
  lists.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Inner lists are read in wire order, each advancing the shared reader; if one throws, the
    // lists read so far are dropped with the local vector.
    lists.push_back(readInner(in));
  }
  return lists;
}

// Plain functions wrapping the reader's member calls, so _listOfLists can take them as its
// ReadInner argument.
std::vector<int> _ids(FrameReader& in) { return in.list<int>(); }
std::vector<std::string> _paths(FrameReader& in) { return in.listOfString(); }

// The threshold travels as one byte and is converted straight to the enumeration.
DuplicatesThreshold _threshold(FrameReader& in) {
  return static_cast<DuplicatesThreshold>(in.byte());
}

}  // namespace

// Two string lists, feature types before bitcode mapper types; 8 equals the payload's bytes when
// both lists are empty, two 4-byte counts.
std::shared_ptr<BaseRequest> RequestParser::parseRemoveFeaturePluginsRequest(Frame const& frame,
                                                                             std::size_t offset) {
  return parsePayload<RemoveFeaturePluginsRequest>(
      __func__, frame, offset, moreBuffer(8), [](auto& request, FrameReader& in) {
        request.setFeatureTypes(in.listOfString());
        request.setBitcodeMapperTypes(in.listOfString());
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseBackupDatabaseRequest(Frame const& frame,
                                                                       std::size_t offset) {
  return parsePayload<BackupDatabaseRequest>(
      __func__, frame, offset, moreBuffer(4), [](auto& request, FrameReader& in) {
        // The backend path precedes the search path on the wire, and neither may be empty.
        request.setBackendBackupPath(in.string(/*allowEmpty=*/false));
        request.setSearchBackupPath(in.string(/*allowEmpty=*/false));
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseAddUpdateStepRequest(Frame const& frame,
                                                                      std::size_t offset) {
  return parsePayload<AddUpdateStepRequest>(
      __func__, frame, offset, moreBuffer(4), [](auto& request, FrameReader& in) {
        request.setUpdateStep(in.string(/*allowEmpty=*/false));
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetAsyncTaskStatusRequest(Frame const& frame,
                                                                           std::size_t offset) {
  // The whole payload is one u32 task id, which is what the 4 matches.
  return parsePayload<GetAsyncTaskStatusRequest>(
      __func__, frame, offset, moreBuffer(4),
      [](auto& request, FrameReader& in) { request.setTaskId(in.value<std::uint32_t>()); });
}

std::shared_ptr<BaseRequest> RequestParser::parseCancelAsyncTaskRequest(Frame const& frame,
                                                                        std::size_t offset) {
  // Same layout as the status request; only the request class differs.
  return parsePayload<CancelAsyncTaskRequest>(
      __func__, frame, offset, moreBuffer(4),
      [](auto& request, FrameReader& in) { request.setTaskId(in.value<std::uint32_t>()); });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetAsyncTaskResultDuplicatesRequest(
    Frame const& frame, std::size_t offset) {
  // 5 is the u32 task id plus the one kind byte below.
  return parsePayload<GetAsyncTaskResultDuplicatesRequest>(
      __func__, frame, offset, moreBuffer(5), [](auto& request, FrameReader& in) {
        request.setTaskId(in.value<std::uint32_t>());
        // The kind byte is stored as it arrives.
        request.setResultKind(in.byte());
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseFindDuplicatesRequest(Frame const& frame,
                                                                       std::size_t offset) {
  // 14 equals the fields below with all three lists empty: 1 for the flag, 1 for the threshold
  // byte and three 4-byte counts.
  return parsePayload<FindDuplicatesRequest>(__func__, frame, offset, moreBuffer(14),
                                             [](auto& request, FrameReader& in) {
                                               request.setUseAccurateAlgorithm(in.boolean());
                                               request.setThreshold(_threshold(in));
                                               // Search photos, source search photos and timestamps
                                               // are three independent lists, each with its own
                                               // count.
                                               request.setSearchPhotos(in.list<int>());
                                               request.setSourceSearchPhotos(in.list<int>());
                                               request.setTimestamps(in.list<std::uint32_t>());
                                             });
}

std::shared_ptr<BaseRequest> RequestParser::parseRefineDuplicatesRequest(Frame const& frame,
                                                                         std::size_t offset) {
  return parsePayload<RefineDuplicatesRequest>(
      __func__, frame, offset, moreBuffer(9), [](auto& request, FrameReader& in) {
        // The one-byte threshold comes first; 9 is that byte plus the two outer 4-byte counts when
        // both outer lists are empty.
        request.setThreshold(_threshold(in));
        // The id groups come before the thumbnail path groups; each outer list is a count followed
        // by that many inner lists.
        request.setSearchPhotos(_listOfLists(in, _ids));
        request.setThumbnailPaths(_listOfLists(in, _paths));
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseFilterDuplicatesRequest(Frame const& frame,
                                                                         std::size_t offset) {
  return parsePayload<FilterDuplicatesRequest>(__func__, frame, offset, moreBuffer(8),
                                               [](auto& request, FrameReader& in) {
                                                 // This request has no threshold, so 8 equals just
                                                 // the two outer counts.
                                                 request.setSearchPhotos(_listOfLists(in, _ids));
                                                 request.setPhotoPaths(_listOfLists(in, _paths));
                                               });
}

std::shared_ptr<BaseRequest> RequestParser::parseClusterTimestampsRequest(Frame const& frame,
                                                                          std::size_t offset) {
  return parsePayload<ClusterTimestampsRequest>(__func__, frame, offset, moreBuffer(16),
                                                [](auto& request, FrameReader& in) {
                                                  // Here the threshold is a 4-byte float, not the
                                                  // one-byte enumeration of the find and refine
                                                  // requests; 16 is this float plus three empty-list
                                                  // counts.
                                                  request.setThreshold(in.value<float>());
                                                  request.setSearchPhotos(in.list<int>());
                                                  request.setSourceSearchPhotos(in.list<int>());
                                                  request.setTimestamps(in.list<std::uint32_t>());
                                                });
}

}  // namespace qor::lrplugin::request_handling
