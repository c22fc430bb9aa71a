// Feeds random bytes and mutated valid frames of every request type into the
// request parser, built with the address and undefined-behaviour sanitizers.
// Every input must come out as a request of its type byte or as a BadRequest
// with its code; a request must survive the plug-in's encoding unchanged, and
// a culling configuration it carries must survive the configuration response
// and the stored text. A failure prints the input and ends with a non-zero
// code, as does any sanitizer report.
//
//   server-protocol-fuzz [--seconds N] [--seed S]
//
// The seed is printed at the start; running again with it repeats the inputs
// (of the same run length).

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Codec.hpp"
#include "Frames.hpp"
#include "RequestFrames.hpp"
#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/ResponseWriter.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/responses/CullingConfigurationResponse.hpp"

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
