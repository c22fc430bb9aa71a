#pragma once

// The common frame of every parse function: construct the request (taking
// its id), check the type's minimum payload length, read the fields in wire
// order, and turn every failure into a log line and an empty result, so that
// no partly read request ever leaves the parser.

#include <cstddef>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FrameReader.hpp"
#include "RequestParserTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/BaseRequest.hpp"

namespace qor::lrplugin::request_handling::detail {

// A refusal whose text is logged as it is, without "parsing error: " (the
// per-entry checks of the photo batches).
class PayloadRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  explicit PayloadRefused(std::string_view what) : std::runtime_error(std::string(what)) {}
};

// The shortest payload a type accepts, and what a shorter one logs.
struct PayloadMinimum {
  std::size_t bytes;
  std::string_view message;
};

// Runs `read(request, reader)` on a new R over the payload at `offset`;
// `function` names the parse function in the log lines.
template <class R, class Read>
std::shared_ptr<BaseRequest> parsePayload(char const* function,
                                          std::vector<unsigned char> const& frame,
                                          std::size_t offset, PayloadMinimum minimum, Read&& read) {
  try {
    auto request = std::make_shared<R>();
    FrameReader reader(frame, offset);
    if (reader.remaining() < minimum.bytes) {
      lrplugin::detail::logError(texts::kLogScope, function, __LINE__, minimum.message);
      return nullptr;
    }
    read(*request, reader);
    return request;
  } catch (PayloadRefused const& refusal) {
    lrplugin::detail::logError(texts::kLogScope, function, __LINE__, refusal.what());
  } catch (std::exception const& failure) {
    lrplugin::detail::logError(texts::kLogScope, function, __LINE__, texts::kParsingError,
                               failure.what());
  }
  return nullptr;
}

inline constexpr PayloadMinimum moreBuffer(std::size_t bytes) {
  return {bytes, texts::kExpectedMoreBuffer};
}
inline constexpr PayloadMinimum moreBytes(std::size_t bytes) {
  return {bytes, texts::kExpectedMoreBytes};
}
inline constexpr PayloadMinimum numberOfPhotos(std::size_t bytes) {
  return {bytes, texts::kExpectedNumberOfPhotos};
}

}  // namespace qor::lrplugin::request_handling::detail
