// The request family: every type with its class, name and priority, and the
// request ids.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"

namespace qor::lrplugin::request_handling {
namespace {

// One expected row: the protocol type number, its name and its priority. The tests compare rows by
// position, so the table below must follow the order of QOR_LRPLUGIN_REQUEST_TYPES, with the bad
// request last.
struct TypeRow {
  int type;
  std::string name;
  int priority;
};

// clang-format off
const std::vector<TypeRow> EXPECTED_TYPES = {
  {  1, "initialize photos",                 0}, {  2, "get similar photos",             2},
  {  3, "consistency check",                 1}, {  4, "get error photos",               2},
  {  5, "get all iinitialized photos",       2}, {  6, "shutdown",                       3},
  {  7, "get status",                        3}, {  8, "deregister photo",               0},
  {  9, "optimize database",                 0}, { 10, "cancel initialization",          3},
  { 11, "get all tags",                      2}, { 12, "get photos by keyword",          2},
  { 13, "prevent idle begin",                2}, { 14, "prevent idle end",               2},
  { 15, "get photos by face photo data",     2}, { 16, "complete photos",                0},
  { 17, "get photo tags",                    2}, { 23, "get similar faces",              2},
  { 24, "get photo face regions",            2}, { 25, "re-initialize api",              3},
  { 26, "draw photo face regions",           2}, { 28, "update photos",                  0},
  { 29, "get initialization results",        2}, { 30, "get processing count",           2},
  { 31, "get distance limits",               2}, { 33, "remove feature plugins",         2},
  { 34, "backup database",                   2}, { 35, "get async task status",          2},
  { 36, "cancel async task",                 2}, { 37, "find duplicates",                2},
  { 38, "refine duplicates",                 2}, { 39, "filter duplicates",              2},
  { 40, "cluster timestamps",                2}, { 41, "cancel async task",              2},
  { 50, "is translated",                     2}, { 51, "get photos by text prompt",      2},
  { 52, "get update steps",                  2}, { 53, "add update step",                2},
  { 54, "start culling",                     2}, { 55, "extended analysis",              0},
  { 56, "get need extended analysis",        2}, { 57, "verify culling project",         2},
  { 58, "adjust culling",                    2}, { 59, "get culling project configuration", 2},
  { 60, "get culling projects",              2}, { 61, "culling consistency check",      2},
  { 62, "sort photos",                       2}, { 63, "culling smart selection",        2},
  { 64, "bring to front",                    2}, { 65, "get photos face regions",        2},
  { 66, "bring to front",                    2}, { 67, "rename culling cluster",         2},
  { 68, "clean up culling subcollection",    2}, {100, "bad request",                    2},
};
// clang-format on

// One object of every listed class, made through the list.
std::vector<std::shared_ptr<BaseRequest>> _oneOfEach() {
  std::vector<std::shared_ptr<BaseRequest>> requests;
// Only Class is used from each list entry. One default-made object is pushed per listed type, so
// the vector keeps the list's order.
#define QOR_TEST_MAKE_(type, Class, name, priority, parse) \
  requests.push_back(std::make_shared<Class>());
  // Expands once per listed type. Adding a type here without a matching row at the same index of
  // EXPECTED_TYPES fails the comparison at that index.
  QOR_LRPLUGIN_REQUEST_TYPES(QOR_TEST_MAKE_)
#undef QOR_TEST_MAKE_
  requests.push_back(std::make_shared<BadRequest>(1));
  // The BadRequest is added by hand after the list, made with code 1. It matches the type-100 row
  // that closes the table.
  return requests;
}

TEST(RequestFamilyTest, EveryClassStatesItsTypeNameAndPriority) {
  std::vector<TypeRow> actual;
  for (auto const& request : _oneOfEach()) {
    actual.push_back(
        {request->getRequestType(), request->getRequestTypeName(), request->getRequestPriority()});
  }
  // ASSERT rather than EXPECT, because the loop below indexes both vectors with the same i. A size
  // mismatch would otherwise read past the shorter one.
  ASSERT_EQ(actual.size(), EXPECTED_TYPES.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].type, EXPECTED_TYPES[i].type);
    // The type is streamed with the name and priority checks, so a failure names the row it
    // belongs to.
    EXPECT_EQ(actual[i].name, EXPECTED_TYPES[i].name) << "type " << actual[i].type;
    EXPECT_EQ(actual[i].priority, EXPECTED_TYPES[i].priority) << "type " << actual[i].type;
  }
}

TEST(RequestFamilyTest, TheHeaderAloneMakesATypeWithoutPayloadAndIsRefusedForOneWithPayload) {
  // A type without payload needs nothing after the header; one with payload
  // is refused without it.
  for (TypeRow const& row : EXPECTED_TYPES) {
    // Type 100 is skipped because the parser answers it as an unknown type with code 3, not as the
    // bad-request class. That would break the code-1 expectation below.
    if (row.type == 100) continue;
    // The two header bytes only: version 30 followed by the type. No payload follows.
    RequestParser::Frame const frame = {30, static_cast<unsigned char>(row.type)};
    auto const request = RequestParser::parseRequest(frame);
    // There are two acceptable outcomes. A type that needs payload becomes a BadRequest with code
    // 1. A type that needs none becomes a request of that type.
    if (auto const* bad = dynamic_cast<BadRequest const*>(request.get())) {
      EXPECT_EQ(bad->errorCode(), 1u) << "type " << row.type;
    } else {
      EXPECT_EQ(request->getRequestType(), row.type);
    }
  }
}

TEST(RequestFamilyTest, NewRequestsStartAtVersionZeroWithDefaults) {
  InitializePhotosRequest const photos;
  EXPECT_EQ(photos.version(), 0);
  EXPECT_TRUE(photos.photos().empty());
  EXPECT_FALSE(photos.limitParallelism());

  GetSimilarPhotosRequest const similar;
  // Both similarity requests and the text-prompt request start with a distance limit of -1.
  EXPECT_EQ(similar.distanceLimit(), -1.0f);
  // examplePhotos is a variant. A new request holds the list-of-ids alternative.
  EXPECT_TRUE(std::holds_alternative<std::vector<int>>(similar.examplePhotos()));
  EXPECT_TRUE(GetPhotosByKeywordRequest().useReSort());
  EXPECT_EQ(GetSimilarFacesRequest().distanceLimit(), -1.0f);
  EXPECT_EQ(DrawPhotoFaceRegionsRequest().firstLabelNumber(), 1);
  EXPECT_EQ(GetPhotosByTextPromptRequest().language(), 1);
  EXPECT_EQ(GetPhotosByTextPromptRequest().distanceLimit(), -1.0f);
  EXPECT_EQ(StartCullingRequest().configuration(), model::CullingConfiguration());

  UninitializedPhoto const entry;
  EXPECT_TRUE(entry.ignoreExifOrientation());
  EXPECT_FALSE(entry.hasCropInfo());
  // The crop values are set to (0, 1, 0, 1, 0, 1) even though hasCropInfo is false. Code reading
  // cropInfo must check hasCropInfo first.
  EXPECT_EQ(entry.cropInfo(), CropInfo(0, 1, 0, 1, 0, 1));
  EXPECT_EQ(entry.alias(), nullptr);
}

// Ids come from one counter that every construction advances. The test assumes nothing else on
// this thread makes a request between the two make_shared calls.
TEST(RequestFamilyTest, EveryRequestTakesTheNextId) {
  auto const first = std::make_shared<GetStatusRequest>();
  auto const second = std::make_shared<ShutdownRequest>();
  EXPECT_EQ(second->requestId(), first->requestId() + 1);
}

TEST(RequestFamilyTest, ADiscardedParseKeepsItsIdSoTheBadRequestGetsALaterOne) {
  auto const before = std::make_shared<GetStatusRequest>();
  // A payload cut in the middle of a field: the DeregisterPhotoRequest made
  // for it took an id.
  auto const bad = RequestParser::parseRequest({30, 8, 1, 0});
  ASSERT_NE(dynamic_cast<BadRequest const*>(bad.get()), nullptr);
  EXPECT_EQ(bad->requestId(), before->requestId() + 2);
}

// There are 8 threads × 2000 parses of the get-status frame {30, 7}, giving 16000 ids. The set
// reaches 16000 only if no id is handed out twice.
TEST(RequestFamilyTest, RequestsParsedOnSeveralThreadsGetDifferentIds) {
  constexpr int THREADS = 8;
  constexpr int PER_THREAD = 2000;
  std::vector<std::vector<std::uint32_t>> ids(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // Each thread pushes only into its own ids[t], which exists before the threads start, so no
    // two threads write to one vector.
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < PER_THREAD; ++i) {
        ids[t].push_back(RequestParser::parseRequest({30, 7})->requestId());
      }
    });
  }
  // All threads are joined before the id lists are read.
  for (auto& thread : threads) thread.join();
  std::set<std::uint32_t> distinct;
  for (auto const& perThread : ids) distinct.insert(perThread.begin(), perThread.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(THREADS * PER_THREAD));
}

}  // namespace
}  // namespace qor::lrplugin::request_handling
