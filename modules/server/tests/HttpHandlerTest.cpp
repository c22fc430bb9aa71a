// The HTTP callback without sockets: hex bodies in, hex bodies out, the
// answers that never reach a worker, and the wait for a worker's response.

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.hpp"
#include "qor/lrplugin/algorithm/codecs/Hex.hpp"
#include "qor/lrplugin/http/HttpHandler.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/responses/StatusResponse.hpp"
#include "qor/testing/ErrorText.hpp"

namespace qor::lrplugin::http {
namespace {

using namespace std::chrono_literals;
using request_handling::BaseResponse;
using request_handling::RequestQueue;
using request_handling::ResponseQueue;
namespace hex = algorithm::codecs::hex;

HTTPRequest _post(std::string body) {
  return HTTPRequest("POST", "", {}, std::move(body), 10000, 30000);
}

// How often the most frequent line of a captured log occurs, its time left
// out.
std::size_t _mostRepeated(std::string const& text) {
  std::map<std::string, std::size_t> counts;
  std::size_t most = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    most = std::max(most, ++counts[line.substr(line.find(" - "))]);
  }
  return most;
}

struct Records {
  std::shared_ptr<RequestQueue> requests = std::make_shared<RequestQueue>();
  std::shared_ptr<ResponseQueue> responses = std::make_shared<ResponseQueue>();
  std::shared_ptr<Status> status = std::make_shared<Status>();
  std::shared_ptr<std::mutex> statusMutex = std::make_shared<std::mutex>();
  HttpHandler handler{requests, responses, status, statusMutex};

  void setStatus(int value) {
    {
      std::lock_guard<std::mutex> lock(*statusMutex);
      status->setStatus(value);
    }
    responses->wakeAll();
  }
  // Answers the next queued request with StatusResponse `value`.
  void answerNext(std::uint32_t value) {
    auto const request = requests->waitAndTake(
        [](RequestQueue::Entries const& entries) -> std::optional<std::size_t> {
          return entries.empty() ? std::nullopt : std::optional<std::size_t>(0);
        },
        [] { return false; });
    auto response = std::make_shared<request_handling::StatusResponse>(value);
    response->setRequestId(request->requestId());
    responses->push(response);
  }
};

struct BodyCase {
  std::string body;
  int status;
  std::string payload;
};

void PrintTo(BodyCase const& c, std::ostream* out) { *out << '"' << c.body << '"'; }

class BodyTest : public ::testing::TestWithParam<BodyCase> {};

// Bodies answered without a worker: no frame (400), or a frame the parser
// refuses (200 with an ErrorResponse: 4 for the version, 3 otherwise).
// clang-format off
INSTANTIATE_TEST_SUITE_P(HttpHandlerTest, BodyTest, ::testing::Values(
  BodyCase{"X",                400, "Bad request."},
  BodyCase{"ab",               400, "Bad request."},
  BodyCase{"\\x",              400, "Bad request."},
  BodyCase{"\\X1e07",          400, "Bad request."},
  BodyCase{"0x1e07",           400, "Bad request."},
  BodyCase{"\\x1e0g",          400, "Bad request."},
  // a last unpaired character that is not a digit
  BodyCase{"\\x1e07g",         400, "Bad request."},
  BodyCase{"\\x1e07\xc3\xa9",  400, "Bad request."},
  BodyCase{"\\x1e 07",         400, "Bad request."},
  BodyCase{"\\x1f07",          200, "\\x1701040000000000000000000000"},
  BodyCase{"",                 200, "\\x1701030000000000000000000000"},
  BodyCase{"\\x1e1b",          200, "\\x1701030000000000000000000000"},
  BodyCase{"\\x1E1B",          200, "\\x1701030000000000000000000000"},
  // a last unpaired digit is ignored
  BodyCase{"\\x1e1b0",         200, "\\x1701030000000000000000000000"},
  // a frame of one byte
  BodyCase{"\\x1e",            200, "\\x1701030000000000000000000000"}));
// clang-format on

TEST_P(BodyTest, IsAnsweredWithoutAWorker) {
  Records records;
  HTTPResponse const response = records.handler.handleRequest(_post(GetParam().body));
  EXPECT_EQ(response.getStatus(), GetParam().status);
  EXPECT_EQ(response.getPayloadAsString(), GetParam().payload);
  EXPECT_EQ(response.getHeaders(), GetParam().status == 200 ? HttpHandler::frameReplyHeaders()
                                                            : HttpHandler::errorTextHeaders());
  EXPECT_EQ(records.requests->size(), 0u);
}

TEST(HttpHandlerTest, HeaderSetsAreTheFixedOnes) {
  HttpHeaders const frames = {{"connection", "close"},
                              {"content-type", "x-application/octet-stream"}};
  HttpHeaders const texts = {{"connection", "close"}, {"content-type", "text/html"}};
  EXPECT_EQ(HttpHandler::frameReplyHeaders(), frames);
  EXPECT_EQ(HttpHandler::errorTextHeaders(), texts);
}

TEST(HttpHandlerTest, AWorkersResponseComesBackAsHex) {
  Records records;
  auto worker = std::async(std::launch::async, [&] { records.answerNext(0); });
  HTTPResponse const response = records.handler.handleRequest(_post("\\x1e07"));
  worker.get();
  EXPECT_EQ(response.getStatus(), 200);
  EXPECT_EQ(response.getPayloadAsString(), "\\x170600");
  EXPECT_EQ(response.getHeaders(), HttpHandler::frameReplyHeaders());
}

// Responses to other requests neither end the wait nor are taken.
TEST(HttpHandlerTest, WaitsForItsOwnResponseOnly) {
  Records records;
  auto stranger = std::make_shared<request_handling::StatusResponse>(9);
  stranger->setRequestId(0xfffffff0u);
  records.responses->push(stranger);
  auto exchange = std::async(std::launch::async,
                             [&] { return records.handler.handleRequest(_post("\\x1e07")); });
  EXPECT_EQ(exchange.wait_for(100ms), std::future_status::timeout);
  records.answerNext(3);
  ASSERT_EQ(exchange.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(exchange.get().getPayloadAsString(), "\\x170603");
  EXPECT_EQ(records.responses->size(), 1u);
}

TEST(HttpHandlerTest, AStatusOtherThanRunningRefusesNewRequests) {
  Records records;
  records.setStatus(1);
  HTTPResponse const response = records.handler.handleRequest(_post("\\x1e07"));
  EXPECT_EQ(response.getStatus(), 500);
  EXPECT_EQ(response.getPayloadAsString(), "Internal server error.");
  EXPECT_EQ(response.getHeaders(), HttpHandler::errorTextHeaders());
  EXPECT_EQ(records.requests->size(), 0u);
}

// Once the status word has left 0 no exchange takes a response again: the
// waiting one answers 500 and the responses left in the queue go.
TEST(HttpHandlerTest, AStatusChangeEndsTheWaitAndDropsResponses) {
  Records records;
  auto exchange = std::async(std::launch::async,
                             [&] { return records.handler.handleRequest(_post("\\x1e07")); });
  EXPECT_EQ(exchange.wait_for(50ms), std::future_status::timeout);
  auto stale = std::make_shared<request_handling::StatusResponse>(1);
  stale->setRequestId(0xfffffff1u);
  records.responses->push(stale);
  records.setStatus(2);
  ASSERT_EQ(exchange.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(exchange.get().getStatus(), 500);
  EXPECT_EQ(records.responses->size(), 0u);
}

// A waiting exchange holds no thread and reads the status word at no timer:
// it ends when the response queue is woken after the change, as writeStatus
// and the main loop (for a writer that does not wake it) do.
TEST(HttpHandlerTest, AStatusChangeEndsTheWaitWhenTheQueueIsWoken) {
  Records records;
  auto exchange = std::async(std::launch::async,
                             [&] { return records.handler.handleRequest(_post("\\x1e07")); });
  EXPECT_EQ(exchange.wait_for(50ms), std::future_status::timeout);
  {
    std::lock_guard<std::mutex> lock(*records.statusMutex);
    records.status->setStatus(143);
  }
  EXPECT_EQ(exchange.wait_for(50ms), std::future_status::timeout);
  records.responses->wakeAll();
  ASSERT_EQ(exchange.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(exchange.get().getStatus(), 500);
}

TEST(HttpHandlerTest, ErrorAnswers) {
  testing::LogCapture log;
  HTTPResponse const bad = HttpHandler::createHttpErrorResponse(ErrorCode::BAD_REQUEST);
  EXPECT_EQ(bad.getStatus(), 400);
  EXPECT_EQ(bad.getPayloadAsString(), "Bad request.");
  HTTPResponse const unknown = HttpHandler::createHttpErrorResponse(static_cast<ErrorCode>(7));
  EXPECT_EQ(unknown.getStatus(), 500);
  EXPECT_EQ(unknown.getPayloadAsString(), "Internal server error.");
  EXPECT_TRUE(log.has(
      "createErrorResponse has unknown server error code 7. Send internal server error (500)"))
      << log.text();
  HTTPResponse const none = HttpHandler::createHttpResponse(0, nullptr);
  EXPECT_EQ(none.getStatus(), 500);
  EXPECT_EQ(none.getPayloadLength(), 0u);
  EXPECT_EQ(none.getHeaders(), HttpHandler::frameReplyHeaders());
}

TEST(HttpHandlerTest, RefusedBodiesAreLogged) {
  testing::LogCapture log;
  ErrorCode code = ErrorCode::NO_ERROR;
  EXPECT_EQ(HttpHandler::createRequest("ab", code), nullptr);
  EXPECT_EQ(code, ErrorCode::BAD_REQUEST);
  EXPECT_TRUE(log.has("request content size 2 is too small")) << log.text();
  EXPECT_EQ(HttpHandler::createRequest("\\x1g", code), nullptr);
  EXPECT_TRUE(log.has("request has bad format")) << log.text();
  EXPECT_NE(HttpHandler::createRequest("\\x1e07", code), nullptr);
  EXPECT_EQ(code, ErrorCode::NO_ERROR);
}

// A client sending garbage wrote two or three lines per body: a few
// hundred bodies a second rotated every useful line out of the 1 MiB log
// files. Kinds of malformed body, each sent many times.
TEST(HttpHandlerTest, AFloodOfMalformedBodiesLeavesAFewWholeLines) {
  struct Flood {
    char const* body;
    char const* line;  // the error line each body wrote
  };
  for (Flood const& flood : {Flood{"\\x1g", "request has bad format"},
                             Flood{"ab", "request content size 2 is too small"},
                             Flood{"\\x1e63", "unknown request type: 99"},
                             Flood{"\\x1e22", "parsing error. Expected more buffer"}}) {
    SCOPED_TRACE(flood.body);
    Records records;
    testing::LogCapture errors;
    testing::LogCapture infos("log");
    for (int i = 0; i < 500; ++i) records.handler.handleRequest(_post(flood.body));
    std::string const text = errors.text();
    std::size_t lines = 0;
    for (std::size_t at = text.find(flood.line); at != std::string::npos;
         at = text.find(flood.line, at + 1)) {
      ++lines;
    }
    EXPECT_GE(lines, 1u) << text;
    EXPECT_LE(lines, 5u) << text;
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 5) << text;
    // Each kind of information line as often as the error lines at most.
    EXPECT_LE(_mostRepeated(infos.text()), 5u) << infos.text();
  }
  // Another handler, a server of its own, is not held back by the first.
  Records fresh;
  testing::LogCapture errors;
  fresh.handler.handleRequest(_post("\\x1g"));
  EXPECT_TRUE(errors.has("request has bad format")) << errors.text();
}

// All malformed bodies shared one limit of five lines in ten seconds, so in a
// burst of different bodies most errors never reached the log, whatever kind
// they were; the limit now counts each kind of line on its own. A flood of
// one kind first, then a dozen other kinds once each.
TEST(HttpHandlerTest, EachKindOfMalformedBodyInABurstLeavesItsFirstLine) {
  struct Burst {
    char const* body;
    char const* line;  // the error line the body writes
  };
  // clang-format off
  std::vector<Burst> const bursts = {
    {"ab",                              "request content size 2 is too small"},
    {"\\x1g",                           "request has bad format"},
    {"",                                "parsing error. Expected version and request type."},
    {"\\x1d07",                         "Version in request (29) is higher than expected (30)"},
    {"\\x1e1b",                         "unknown request type: 27"},
    {"\\x1e02",                         "parsing error. Expected more buffer"},
    {"\\x1e01",                         "parsing error. Expected number of photos"},
    {"\\x1e3d",                         "parsing error. Expected more bytes"},
    {"\\x1e03ffffffff01000000",         "parsing error: parsing error. Expected list of values at position 6 ( buffer 1 0 ...)"},
    {"\\x1e3dffffffff0100000061",       "parsing error: parsing error. Expected list of string at position 6 ( buffer 1 0 ...)"},
    {"\\x1e35ffffffff616263",           "parsing error: RequestParser: parsing error. Expected string"},
    {"\\x1e3503000000610062",           "parsing error: RequestParser: parsing error. NUL byte in string at 7"},
    {"\\x1e1c01000000050000000100000061", "parsing error: RequestParser: parsing error. Expected one byte value"},
  };
  // clang-format on
  Records records;
  testing::LogCapture errors;
  for (int i = 0; i < 100; ++i) records.handler.handleRequest(_post("\\x1e1b"));
  for (Burst const& burst : bursts) records.handler.handleRequest(_post(burst.body));
  for (Burst const& burst : bursts) {
    EXPECT_TRUE(errors.has(burst.line)) << burst.body << "\n" << errors.text();
  }
  EXPECT_LE(_mostRepeated(errors.text()), 5u) << errors.text();
}

TEST(HexFramingTest, EveryByteSurvivesEncodeAndDecode) {
  std::vector<unsigned char> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  std::string text(hex::PREFIX.size() + 2 * bytes.size(), '\0');
  EXPECT_EQ(hex::encode(bytes.begin(), bytes.end(), text.begin()), text.end());
  EXPECT_EQ(text.substr(0, 8), "\\x000102");
  EXPECT_EQ(text.substr(text.size() - 4), "feff");
  std::vector<unsigned char> back(hex::decodedLength(text.size()));
  EXPECT_EQ(hex::decode(text.begin(), text.end(), back.begin()), back.end());
  EXPECT_EQ(back, bytes);
  std::string empty(2, '\0');
  hex::encode(bytes.begin(), bytes.begin(), empty.begin());
  EXPECT_EQ(empty, "\\x");
}

TEST(HexFramingTest, RefusesWhatIsNoHexText) {
  std::vector<unsigned char> out(8);
  auto const decode = [&](std::string const& text) {
    return qor::testing::errorText([&] { hex::decode(text.begin(), text.end(), out.begin()); });
  };
  EXPECT_EQ(decode("x12"), "Input is not hex format");
  EXPECT_EQ(decode("\\"), "Input is not hex format");
  EXPECT_EQ(decode("\\x1z"), "Input holds a character that is not a hex digit");
  EXPECT_EQ(decode("\\x12z"), "Input holds a character that is not a hex digit");
  EXPECT_EQ(decode("\\xAbC"), "(nothing thrown)");
  EXPECT_EQ(out[0], 0xab);
}

}  // namespace
}  // namespace qor::lrplugin::http
