/*
 * Turns one frame into a request object and gives back a BadRequest instead of null. Byte 0 must
 * equal PROTOCOL_VERSION, and byte 1 picks a slot in a 256-entry table built once from
 * QOR_LRPLUGIN_REQUEST_TYPES. The slot either constructs a payload-less request or calls the
 * type's parse function at PAYLOAD_OFFSET. Short frames, other versions, unknown types and failed
 * parses each come back as a BadRequest with its reason, and every request that reaches the table
 * lookup is stamped with PROTOCOL_VERSION.
 */
#include "qor/lrplugin/request_handling/RequestParser.hpp"

#include <array>
#include <cstddef>
#include <exception>
#include <string>
#include <type_traits>

#include "RequestParserTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"

namespace qor::lrplugin::request_handling {

namespace {

using Frame = RequestParser::Frame;
using ParseFunction = std::shared_ptr<BaseRequest> (*)(Frame const&, std::size_t);
using Entry = std::shared_ptr<BaseRequest> (*)(Frame const&);
using Table = std::array<Entry, 256>;

// The parse function of a type without payload in RequestList.hpp.
constexpr std::nullptr_t none = nullptr;

// The entry of one row: the type's parse function, or the plain constructor.
template <class R, auto parse>
std::shared_ptr<BaseRequest> _entry(Frame const& frame) {
  static_assert(std::is_base_of_v<TypedRequest<R>, R>, "a request class derives from TypedRequest");
  // A row whose parse is none just builds the request; any payload bytes are not looked at.
  if constexpr (std::is_null_pointer_v<decltype(parse)>) {
    return std::make_shared<R>();
  } else {
    static_assert(std::is_same_v<decltype(parse), ParseFunction>,
                  "a parse function takes the frame and the payload offset");
    return parse(frame, RequestParser::PAYLOAD_OFFSET);
  }
}

void _log(int line, std::string_view text) {
  lrplugin::detail::logError(texts::kLogScope, "parseRequest", line, text);
}

}  // namespace

std::shared_ptr<BaseRequest> RequestParser::parseRequest(Frame const& frame) {
  // One slot per type byte; the types that the list does not name stay empty.
  static Table const table = [] {
    Table rows{};
// Each row of the list writes its slot; the static_assert keeps types within 1..99, so slot 0 and
// slots 100..255 always stay empty.
#define QOR_LRPLUGIN_REQUEST_ROW_(type, Class, name, priority, parse) \
  static_assert(type > 0 && type < 100);                              \
  rows[type] = &_entry<Class, parse>;
    QOR_LRPLUGIN_REQUEST_TYPES(QOR_LRPLUGIN_REQUEST_ROW_)
#undef QOR_LRPLUGIN_REQUEST_ROW_
    return rows;
  }();

  try {
    // A frame needs at least the version and the type byte; a 2-byte frame goes on with an empty
    // payload.
    if (frame.size() < 2) {
      _log(__LINE__, texts::kFrameTooShort);
      return std::make_shared<BadRequest>(BadRequest::UNREADABLE);
    }
    if (frame[0] != PROTOCOL_VERSION) {
      _log(__LINE__, texts::versionTooHigh(frame[0], PROTOCOL_VERSION));
      auto bad = std::make_shared<BadRequest>(BadRequest::WRONG_VERSION);
      bad->setVersion(frame[0]);
      return bad;
    }
    std::shared_ptr<BaseRequest> request;
    // frame[1] is at most 255, so it always indexes inside the 256 slots.
    if (Entry const entry = table[frame[1]]) {
      request = entry(frame);
    } else {
      _log(__LINE__, std::string(texts::kUnknownType) + std::to_string(frame[1]));
      request = std::make_shared<BadRequest>(BadRequest::UNKNOWN_TYPE);
    }
    // Null means the parse function failed and already logged why.
    if (!request) {
      return std::make_shared<BadRequest>(BadRequest::UNREADABLE);
    }
    request->setVersion(PROTOCOL_VERSION);
    return request;
  } catch (std::exception const& failure) {
    // Only running out of memory gets here: the parse functions catch the rest.
    lrplugin::detail::logError(texts::kLogScope, "parseRequest", __LINE__, texts::kParsingError,
                               failure.what());
  }
  return std::make_shared<BadRequest>(BadRequest::UNREADABLE);
}

}  // namespace qor::lrplugin::request_handling
