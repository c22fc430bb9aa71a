#pragma once

// What the HTTP transport hands to its callback and takes back from it. Value
// types without behaviour beyond their accessors; nothing here knows the
// networking library.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"

namespace qor::lrplugin::http {

// Header name to value, ordered by name, duplicates allowed.
using HttpHeaders = std::multimap<std::string, std::string>;

// One POST exchange as the callback sees it. The transport passes no header
// on, and carries the two numbers without reading them.
class HTTPRequest {
 public:
  static inline const std::string METHOD_POST = "POST";

  // clang-format off
  QOR_PLAIN_DATA(public, HTTPRequest,
    // always METHOD_POST
    (in,      std::string,  method)
    // the request target without its first character
    (in,      std::string,  path)
    (in,      HttpHeaders,  headers)
    // byte for byte
    (in,      std::string,  body)
    // 10,000 from the transport
    (in_copy, std::int64_t, firstNumber)
    // 30,000 from the transport
    (in_copy, std::int64_t, secondNumber))
  // clang-format on
};

// What the callback answers: the HTTP status, headers to set on the reply
// (an existing field of the same name, compared without regard to case, is
// replaced; the name is written as given) and the body.
class HTTPResponse {
 public:
  using Payload = std::vector<unsigned char>;

  HTTPResponse(int status, HttpHeaders const& headers, Payload payload)
      : status_(status), headers_(headers), payload_(std::move(payload)) {}
  HTTPResponse(HTTPResponse const&) = default;
  HTTPResponse(HTTPResponse&&) = default;
  HTTPResponse& operator=(HTTPResponse const&) = default;
  HTTPResponse& operator=(HTTPResponse&&) = default;
  virtual ~HTTPResponse() = default;

  int getStatus() const { return status_; }
  HttpHeaders const& getHeaders() const { return headers_; }
  Payload const& getPayload() const { return payload_; }
  // The status is below 400.
  bool isSuccessful() const { return status_ < 400; }
  std::string getPayloadAsString() const { return std::string(payload_.begin(), payload_.end()); }
  std::size_t getPayloadLength() const { return payload_.size(); }

 private:
  int status_;
  HttpHeaders headers_;
  Payload payload_;
};

}  // namespace qor::lrplugin::http
