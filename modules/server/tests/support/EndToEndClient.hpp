#pragma once

// The plug-in's side of the wire for the tests that speak to search-backend
// from outside, over HTTP, with frames built and read by WireFrames.hpp (no
// class of the server's own): the checks of answers, and the server started
// as scripts/run.sh starts it. The including test defines
// QOR_SERVE_SCRIPT (scripts/serve.sh) and QOR_BUILD_FOLDER.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "ChildProcess.hpp"
#include "HttpClient.hpp"
#include "WireFrames.hpp"
#include "qor/testing/Eventually.hpp"
#include "qor/testing/Files.hpp"

namespace qor::lrplugin::testing {

namespace fs = std::filesystem;

inline std::string const kServeScript = QOR_SERVE_SCRIPT;
inline std::string const kBuildFolder = QOR_BUILD_FOLDER;
// How often a wait asks the server again: often enough to add little to the
// wait, seldom enough to leave the server to the work awaited.
inline constexpr std::chrono::milliseconds kLookEvery{20};

// ---- the plug-in's side of the wire (frames: WireFrames.hpp) ---------------------

// The answer is a whole frame of the response type; otherwise says what came.
inline ::testing::AssertionResult isResponse(Answer const& answer, std::uint8_t type) {
  if (answer.http != 200) {
    return ::testing::AssertionFailure()
           << "HTTP " << answer.http << " \"" << answer.body << "\" instead of response " << +type;
  }
  if (!answer.frame) {
    return ::testing::AssertionFailure() << "no response frame: \"" << answer.body << "\"";
  }
  if (answer.type == type) return ::testing::AssertionSuccess();
  if (answer.type == 1) {
    Payload error(answer);
    std::uint32_t const code = error.u32();
    return ::testing::AssertionFailure()
           << "ErrorResponse code " << code
           << (code == 1 ? " (no request handler, or an unexpected failure)" : "")
           << " instead of response " << +type;
  }
  return ::testing::AssertionFailure()
         << "response " << +answer.type << " instead of response " << +type;
}

// The error code of an ErrorResponse; -1 for any other answer.
inline std::int64_t errorCode(Answer const& answer) {
  if (!answer.frame || answer.type != 1) return -1;
  Payload error(answer);
  std::uint32_t const code = error.u32();
  std::uint32_t const second = error.u32();
  std::string const message = error.text();
  if (!error.whole() || second != 0 || !message.empty()) return -1;
  return code;
}

inline std::vector<Ids> readGroups(Payload& payload) {
  std::vector<Ids> groups(payload.count(4));
  for (Ids& group : groups) group = payload.ids();
  return groups;
}

// Culling clusters in the response form: name, type, photos, and the
// photo-region pairs, which are read past.
struct Cluster {
  std::string name;
  std::uint8_t type;
  Ids photos;
};

inline std::vector<Cluster> readClusters(Payload& payload) {
  std::vector<Cluster> clusters(payload.count(13));
  for (Cluster& cluster : clusters) {
    cluster.name = payload.text();
    cluster.type = payload.u8();
    cluster.photos = payload.ids();
    std::uint32_t const regions = payload.count(8);
    for (std::uint32_t i = 0; i < regions; ++i) payload.i32(), payload.i32();
  }
  return clusters;
}

inline Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// ---- photos ------------------------------------------------------------------

inline std::vector<std::uint8_t> encodePicture(cv::Mat const& image, std::string const& extension,
                                               int quality = 92) {
  std::vector<std::uint8_t> bytes;
  std::vector<int> parameters;
  if (extension == ".jpg") parameters = {cv::IMWRITE_JPEG_QUALITY, quality};
  if (!cv::imencode(extension, image, bytes, parameters)) throw std::runtime_error("encode");
  return bytes;
}

struct Photo {
  std::int32_t id;
  fs::path path;
  std::uint32_t time;
  std::uint8_t orientation = 0;
};

// ---- the server --------------------------------------------------------------

// search-backend as scripts/run.sh starts it, with TESSIV_PORT and
// TESSIV_DATA set: replaced by the server, so signals reach the server.
class Server {
 public:
  // `environment`: further variables of the server's environment, such as
  // QOR_PLUGIN_FOLDER (the folder it runs in, with its plug-ins and their
  // data, in place of the build's bin).
  Server(fs::path const& data, std::uint16_t port, fs::path const& output,
         std::vector<std::string> environment = {})
      : data_(data),
        port_(port),
        process_(std::make_unique<ChildProcess>(kServeScript, std::vector<std::string>{},
                                                output.parent_path().string(), output.string(),
                                                withDefaults(std::move(environment), data, port))) {
  }

  std::uint16_t port() const { return port_; }
  fs::path const& data() const { return data_; }
  ChildProcess& process() { return *process_; }

  Answer ask(Request const& request) const { return ask(request.body()); }
  Answer ask(std::string const& body) const { return decodeAnswer(post(port_, body)); }

  // GetStatus answers with status 0 within `limit`; false at once when the
  // server has ended.
  bool awaitReady(std::chrono::milliseconds limit) const {
    bool ended = false;
    return qor::testing::eventually(
               [&] {
                 ended = !process_->running();
                 return ended || answersStatus();
               },
               limit, kLookEvery) &&
           !ended;
  }
  bool answersStatus() const {
    try {
      Answer const answer = ask(Request(7));
      return answer.frame && answer.type == 6 && answer.payload == std::vector<std::uint8_t>{0};
    } catch (std::exception const&) {
      return false;
    }
  }

  std::string log() const {
    return readFile((data_ / "logs" / "tessiv_search_backend_0.log").string());
  }
  std::string status() const { return readFile((data_ / "status.txt").string()); }

 private:
  static std::vector<std::string> withDefaults(std::vector<std::string> variables,
                                               fs::path const& data, std::uint16_t port) {
    variables.insert(variables.begin(),
                     {"TESSIV_PORT=" + std::to_string(port), "TESSIV_DATA=" + data.string(),
                      "BUILD_DIR=" + kBuildFolder});
    return variables;
  }

  fs::path data_;
  std::uint16_t port_;
  std::unique_ptr<ChildProcess> process_;
};

// The keywords of one photo (type 17); empty when the answer is not whole.
inline std::vector<std::string> photoKeywords(Server const& server, std::int32_t id) {
  Answer const answer = server.ask(Request(17).i32(id));
  EXPECT_TRUE(isResponse(answer, 21)) << id;
  Payload payload(answer);
  std::vector<std::string> keywords = payload.texts();
  std::vector<float> const confidences = payload.floats();
  EXPECT_TRUE(payload.whole());
  EXPECT_EQ(keywords.size(), confidences.size());
  return keywords;
}

// A registration batch (type 1) of the given photos, each with its own
// orientation honoured.
inline Request registration(std::vector<Photo> const& photos) {
  Request request(1);
  request.u32(static_cast<std::uint32_t>(photos.size()));
  for (Photo const& photo : photos) {
    request.i32(photo.id).text(photo.path.string());
    request.u8(photo.orientation).flag(photo.orientation == 0).flag(false);
    request.u8(0);        // no alias
    request.flag(false);  // no crop
  }
  request.flag(false);  // no limit on parallelism
  return request;
}

// An extended analysis (type 55) of the given photos: the edition's
// remaining plug-ins (sharpness, exposure).
inline Request extendedAnalysis(std::vector<Photo> const& photos) {
  Request request(55);
  request.u32(static_cast<std::uint32_t>(photos.size()));
  for (Photo const& photo : photos) {
    request.i32(photo.id).text(photo.path.string());
    request.u8(photo.orientation).flag(photo.orientation == 0).flag(false).flag(false);
  }
  return request;
}

struct AnalysisResult {
  std::int32_t id;
  bool partially;
  std::uint8_t errorCode;
};

// The results fetched so far (type 29); false when the answer was not a
// whole PhotoAnalysisResponse.
inline ::testing::AssertionResult fetchResults(Server const& server,
                                               std::vector<AnalysisResult>& into) {
  Answer const answer = server.ask(Request(29));
  ::testing::AssertionResult const type = isResponse(answer, 2);
  if (!type) return type;
  Payload payload(answer);
  std::uint32_t const count = payload.count(6);
  for (std::uint32_t i = 0; i < count; ++i) {
    AnalysisResult result{};
    result.id = payload.i32();
    result.partially = payload.flag();
    result.errorCode = payload.u8();
    into.push_back(result);
  }
  if (!payload.whole()) return ::testing::AssertionFailure() << "PhotoAnalysisResponse not whole";
  return ::testing::AssertionSuccess();
}

// The processing count (type 30), -1 when the answer is not a CountResponse.
inline std::int64_t processingCount(Server const& server) {
  Answer const answer = server.ask(Request(30));
  if (!isResponse(answer, 11)) return -1;
  Payload payload(answer);
  std::uint32_t const count = payload.u32();
  return payload.whole() ? count : -1;
}

// Follows a batch until every photo has its result and nothing is in flight.
inline ::testing::AssertionResult awaitResults(Server const& server, std::size_t expected,
                                               std::vector<AnalysisResult>& results,
                                               std::chrono::seconds limit) {
  ::testing::AssertionResult outcome = ::testing::AssertionSuccess();
  std::int64_t count = 0;
  bool const done = qor::testing::eventually(
      [&] {
        outcome = fetchResults(server, results);
        count = processingCount(server);
        if (outcome && count < 0) {
          outcome = ::testing::AssertionFailure() << "GetProcessingCount failed";
        }
        return !outcome || (results.size() >= expected && count == 0);
      },
      limit, kLookEvery);
  if (done || !outcome) return outcome;
  return ::testing::AssertionFailure()
         << results.size() << " of " << expected << " results, " << count << " in flight";
}

// The state of an engine task (type 35) in `value`; a failure when the
// answer is not a whole AsyncTaskStatusResponse with a progress of at most
// 100, or when the task was canceled.
inline ::testing::AssertionResult taskState(Server const& server, std::uint32_t task,
                                            std::uint8_t& value) {
  Answer const answer = server.ask(Request(35).u32(task));
  ::testing::AssertionResult const type = isResponse(answer, 18);
  if (!type) return type;
  Payload payload(answer);
  value = payload.u8();
  std::uint8_t const progress = payload.u8();
  if (!payload.whole()) return ::testing::AssertionFailure() << "AsyncTaskStatus not whole";
  if (progress > 100) return ::testing::AssertionFailure() << "progress " << +progress;
  if (value > 2) return ::testing::AssertionFailure() << "task canceled";
  return ::testing::AssertionSuccess();
}

// Waits for an engine task (type 35) to finish and fetches its groups (type
// 41 of the kind); a photo the task reports as failed is a test failure.
inline void fetchDuplicates(Server const& server, Answer const& started, std::uint8_t kind,
                            std::vector<Ids>& groups) {
  ASSERT_TRUE(isResponse(started, 17));
  Payload id(started);
  std::uint32_t const task = id.u32();
  ASSERT_TRUE(id.whole());
  std::uint8_t value = 0;
  ::testing::AssertionResult state = ::testing::AssertionSuccess();
  bool const finished = qor::testing::eventually(
      [&] {
        state = taskState(server, task, value);
        return !state || value == 2;
      },
      std::chrono::seconds(120), kLookEvery);
  ASSERT_TRUE(state);
  ASSERT_TRUE(finished) << "task " << task << " still running";
  Answer const result = server.ask(Request(41).u32(task).u8(kind));
  ASSERT_TRUE(isResponse(result, 19));
  Payload payload(result);
  groups = readGroups(payload);
  std::uint32_t const errors = payload.count(5);
  for (std::uint32_t i = 0; i < errors; ++i) {
    std::int32_t const photo = payload.i32();
    std::uint8_t const code = payload.u8();
    ADD_FAILURE() << "photo " << photo << " failed with " << +code;
  }
  EXPECT_TRUE(payload.whole());
}

}  // namespace qor::lrplugin::testing
