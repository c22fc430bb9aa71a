// Feeds random bytes and mutated valid frames of every request type into the
// request parser, built with the address and undefined-behaviour sanitizers.
// Every input must come out as a request of its type byte or as a BadRequest
// with its code; a request must survive the plug-in's encoding unchanged, and
// a culling configuration it carries must survive the configuration response
// and the stored text. Part of the inputs also go in as HTTP bodies, hex
// text mutated in its own ways, through the HTTP callback: a body that is no
// hex text must be refused with 400, one that is must give the request of its
// frame, and a frame the parser refuses must come back as the hex frame of
// its ErrorResponse. A failure prints the input and ends with a non-zero
// code, as does any sanitizer report.
//
//   server-protocol-fuzz [--seconds N] [--seed S]
//
// The seed is printed at the start; running again with it repeats the inputs
// (of the same run length).

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "Codec.hpp"
#include "Frames.hpp"
#include "RequestFrames.hpp"
#include "qor/lrplugin/algorithm/codecs/Hex.hpp"
#include "qor/lrplugin/http/HttpHandler.hpp"
#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/ResponseWriter.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/responses/CullingConfigurationResponse.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorResponse.hpp"

namespace {

using namespace qor::lrplugin;
using namespace qor::lrplugin::request_handling;
using testing::Frame;

struct Options {
  double seconds = 20.0;
  std::uint64_t seed = 0;
  bool seedGiven = false;
};

Options _options(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string const name = argv[i];
    if (name == "--seconds") {
      options.seconds = std::atof(argv[i + 1]);
    } else if (name == "--seed") {
      options.seed = std::strtoull(argv[i + 1], nullptr, 10);
      options.seedGiven = true;
    }
  }
  return options;
}

[[noreturn]] void _fail(Frame const& input, std::string const& what) {
  std::fprintf(stderr, "FAILED: %s\ninput (%zu bytes): %s\n", what.c_str(), input.size(),
               testing::hex(input).c_str());
  std::abort();
}

// Values that counts and lengths are made of when they go wrong.
constexpr std::uint32_t INTERESTING[] = {0,       1,          2,          3,          4,
                                         0x7f,    0x80,       0xff,       0x100,      0xffff,
                                         0x10000, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff};

class Mutator {
 public:
  explicit Mutator(std::uint64_t seed) : random_(seed) {}

  std::size_t below(std::size_t n) { return n == 0 ? 0 : random_() % n; }
  unsigned char byte() { return static_cast<unsigned char>(random_()); }

  Frame randomFrame() {
    Frame frame(below(48));
    for (auto& b : frame) b = byte();
    // Most random frames get past the version byte, many past the type byte.
    if (!frame.empty() && below(8) != 0) frame[0] = RequestParser::PROTOCOL_VERSION;
    if (frame.size() > 1 && below(2) == 0) frame[1] = static_cast<unsigned char>(below(70));
    return frame;
  }

  void mutate(Frame& frame) {
    for (std::size_t n = 1 + below(4); n > 0; --n) {
      switch (below(7)) {
        case 0:  // flip a bit
          if (frame.size() > 2) frame[2 + below(frame.size() - 2)] ^= 1u << below(8);
          break;
        case 1:  // a random byte
          if (frame.size() > 2) frame[2 + below(frame.size() - 2)] = byte();
          break;
        case 2: {  // a count or length gone wrong
          if (frame.size() < 6) break;
          std::size_t const at = 2 + below(frame.size() - 5);
          std::uint32_t value = INTERESTING[below(std::size(INTERESTING))];
          if (below(4) == 0) value += static_cast<std::uint32_t>(below(9)) - 4u;
          for (int i = 0; i < 4; ++i) frame[at + i] = static_cast<unsigned char>(value >> (8 * i));
          break;
        }
        case 3:  // cut
          frame.resize(below(frame.size() + 1));
          break;
        case 4: {  // insert random bytes
          std::size_t const at = below(frame.size() + 1);
          Frame inserted(1 + below(8));
          for (auto& b : inserted) b = byte();
          frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(),
                       inserted.end());
          break;
        }
        case 5: {  // remove a range
          if (frame.empty()) break;
          std::size_t const at = below(frame.size());
          std::size_t const length = 1 + below(std::min<std::size_t>(8, frame.size() - at));
          frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(at),
                      frame.begin() + static_cast<std::ptrdiff_t>(at + length));
          break;
        }
        default: {  // repeat a range
          if (frame.size() < 3) break;
          std::size_t const at = 2 + below(frame.size() - 2);
          std::size_t const length = 1 + below(std::min<std::size_t>(16, frame.size() - at));
          Frame const copy(frame.begin() + static_cast<std::ptrdiff_t>(at),
                           frame.begin() + static_cast<std::ptrdiff_t>(at + length));
          frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
          break;
        }
      }
    }
  }

 private:
  std::mt19937_64 random_;
};

model::CullingConfiguration const* _configuration(BaseRequest const& request) {
  if (auto const* start = dynamic_cast<StartCullingRequest const*>(&request)) {
    return &start->configuration();
  }
  if (auto const* adjust = dynamic_cast<AdjustCullingRequest const*>(&request)) {
    return &adjust->configuration();
  }
  if (auto const* smart = dynamic_cast<CullingSmartSelectionRequest const*>(&request)) {
    return &smart->configuration();
  }
  return nullptr;
}

bool _finite(model::CullingConfiguration const& c) {
  return std::isfinite(c.grouping().peopleThreshold()) &&
         std::isfinite(c.grouping().sceneEmbeddingThreshold()) &&
         std::isfinite(c.grouping().colorHistogramThreshold()) &&
         std::isfinite(c.smartSelection().percentageOfImagesPerScene());
}

// The stored text and the response frame of a configuration read from a frame.
void _checkConfiguration(Frame const& input, model::CullingConfiguration const& configuration) {
  Frame const written = ResponseWriter::writeResponse(CullingConfigurationResponse(configuration));
  auto const decoded = testing::decodeResponse(written);
  if (ResponseWriter::writeResponse(*decoded) != written) {
    _fail(input, "the configuration response does not survive the plug-in's decoding");
  }
  if (!_finite(configuration)) {
    try {
      configuration.serialize();
    } catch (std::runtime_error const&) {
      return;
    }
    _fail(input, "a configuration with a non-finite number was stored");
  }
  std::string const text = configuration.serialize();
  if (model::CullingConfiguration::parse(text).serialize() != text) {
    _fail(input, "the stored configuration does not read back");
  }
}

enum Outcome { REQUEST, UNREADABLE, WRONG_VERSION, UNKNOWN_TYPE, OUTCOMES };

Outcome _check(Frame const& input) {
  std::shared_ptr<BaseRequest> const request = RequestParser::parseRequest(input);
  if (request == nullptr) _fail(input, "no request");
  if (auto const* bad = dynamic_cast<BadRequest const*>(request.get())) {
    switch (bad->errorCode()) {
      case BadRequest::UNREADABLE:
        if (bad->version() != 0) _fail(input, "an unreadable frame with a version");
        return UNREADABLE;
      case BadRequest::WRONG_VERSION:
        if (input.size() < 2 || bad->version() != input[0] || input[0] == 30)
          _fail(input, "a wrong version that is not the frame's");
        return WRONG_VERSION;
      case BadRequest::UNKNOWN_TYPE:
        if (bad->version() != 30) _fail(input, "an unknown type without version 30");
        return UNKNOWN_TYPE;
      default:
        _fail(input, "a BadRequest with code " + std::to_string(bad->errorCode()));
    }
  }
  if (input.size() < 2 || input[0] != 30 || request->getRequestType() != input[1] ||
      request->version() != 30) {
    _fail(input, "a request that is not the frame's type");
  }
  // Parsing is a function of what the plug-in would have sent.
  Frame const encoded = testing::encodeRequest(*request);
  Frame const again = testing::encodeRequest(*RequestParser::parseRequest(encoded));
  if (again != encoded) _fail(input, "the request does not survive the plug-in's encoding");
  if (auto const* configuration = _configuration(*request)) {
    _checkConfiguration(input, *configuration);
  }
  return REQUEST;
}

// The HTTP body of a frame: the prefix and lower-case digits, then now and
// then one of the ways a body goes wrong.
std::string _body(Mutator& mutator, Frame const& frame) {
  std::string body(algorithm::codecs::hex::PREFIX.size() + 2 * frame.size(), '\0');
  algorithm::codecs::hex::encode(frame.begin(), frame.end(), body.begin());
  switch (mutator.below(8)) {
    case 0:  // upper-case digits
      for (std::size_t i = 2; i < body.size(); ++i)
        body[i] = static_cast<char>(std::toupper(body[i]));
      break;
    case 1:  // a character that is no digit, anywhere
      body[mutator.below(body.size())] = static_cast<char>(mutator.byte());
      break;
    case 2:  // a last unpaired character, a digit or not
      body.push_back(mutator.below(2) == 0 ? 'a' : static_cast<char>(mutator.byte()));
      break;
    case 3:  // cut anywhere
      body.resize(mutator.below(body.size() + 1));
      break;
    default:
      break;
  }
  return body;
}

bool _isHexText(std::string const& body) {
  if (body.size() < 2 || body.compare(0, 2, "\\x") != 0) return false;
  for (std::size_t i = 2; i < body.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(body[i]))) return false;
  }
  return true;
}

// The body through the HTTP callback's road to the request, and, where no
// worker is needed, through the whole callback.
void _checkBody(Frame const& input, std::string const& body) {
  using http::ErrorCode;
  using http::HttpHandler;
  ErrorCode code = ErrorCode::INTERNAL_SERVER_ERROR;
  std::shared_ptr<BaseRequest> const request = HttpHandler::createRequest(body, code);
  bool const refused =
      (body.size() == 1 || body.size() == 2) || (!body.empty() && !_isHexText(body));
  if (refused) {
    if (request != nullptr || code != ErrorCode::BAD_REQUEST)
      _fail(input, "a body that is no hex text was taken: " + body);
  } else {
    Frame frame(algorithm::codecs::hex::decodedLength(body.size()));
    if (!body.empty()) algorithm::codecs::hex::decode(body.begin(), body.end(), frame.begin());
    std::shared_ptr<BaseRequest> const parsed = RequestParser::parseRequest(frame);
    if (request == nullptr || code != ErrorCode::NO_ERROR ||
        request->getRequestType() != parsed->getRequestType()) {
      _fail(input, "the body does not give the request of its frame: " + body);
    }
  }
  auto const* bad = dynamic_cast<BadRequest const*>(request.get());
  if (!refused && bad == nullptr) return;  // it would wait for a worker

  static HttpHandler const handler(std::make_shared<RequestQueue>(),
                                   std::make_shared<ResponseQueue>(), std::make_shared<Status>(),
                                   std::make_shared<std::mutex>());
  http::HTTPResponse const answer =
      handler.handleRequest(http::HTTPRequest("POST", "", {}, body, 10000, 30000));
  if (refused) {
    if (answer.getStatus() != 400 || answer.getPayloadAsString() != "Bad request.") {
      _fail(input, "a refused body was not answered 400: " + body);
    }
    return;
  }
  std::string const text = answer.getPayloadAsString();
  if (answer.getStatus() != 200 || !_isHexText(text) || text.size() % 2 != 0) {
    _fail(input, "a refused frame was not answered with a hex frame: " + body);
  }
  Frame reply(algorithm::codecs::hex::decodedLength(text.size()));
  algorithm::codecs::hex::decode(text.begin(), text.end(), reply.begin());
  std::shared_ptr<BaseResponse> const decoded = testing::decodeResponse(reply);
  auto const* error = dynamic_cast<ErrorResponse const*>(decoded.get());
  std::uint32_t const expected = bad->errorCode() == BadRequest::WRONG_VERSION ? 4 : 3;
  if (error == nullptr || error->errorCode() != expected) {
    _fail(input, "a refused frame was not answered with its ErrorResponse: " + body);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options = _options(argc, argv);
  if (!options.seedGiven) options.seed = std::random_device{}();
  std::printf("server-protocol-fuzz: seed %llu, %.0f s (repeat with --seed %llu)\n",
              static_cast<unsigned long long>(options.seed), options.seconds,
              static_cast<unsigned long long>(options.seed));
  std::fflush(stdout);

  std::vector<Frame> seeds;
  for (auto const& valid : testing::validRequestFrames()) {
    seeds.push_back(testing::bytes(valid.notation));
  }
  Mutator mutator(options.seed);
  std::uint64_t counts[OUTCOMES] = {};
  std::uint64_t inputs = 0;
  auto const end =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
  try {
    while ((inputs & 255) != 0 || std::chrono::steady_clock::now() < end) {
      Frame input;
      if (mutator.below(5) == 0) {
        input = mutator.randomFrame();
      } else {
        input = seeds[mutator.below(seeds.size())];
        mutator.mutate(input);
      }
      ++counts[_check(input)];
      if (mutator.below(4) == 0) _checkBody(input, _body(mutator, input));
      ++inputs;
    }
  } catch (std::exception const& e) {
    std::fprintf(stderr, "FAILED: an exception left the checks: %s\n", e.what());
    return 1;
  }
  std::printf(
      "%llu inputs: %llu requests, %llu unreadable, %llu wrong version, %llu unknown type\n",
      static_cast<unsigned long long>(inputs), static_cast<unsigned long long>(counts[REQUEST]),
      static_cast<unsigned long long>(counts[UNREADABLE]),
      static_cast<unsigned long long>(counts[WRONG_VERSION]),
      static_cast<unsigned long long>(counts[UNKNOWN_TYPE]));
  return 0;
}
