#include "qor/tessiv/engine/image_loading/ResourceFetch.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "ImageDecoding.hpp"
#include "ImageLoadingTexts.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::image_handler {

namespace {

using error_handling::StatusCodes;
using error_handling::TessivException;

// libcurl's global state, set up once when the engine library is loaded and
// torn down at unload. Without it no fetch could run safely from several
// threads, so a failure ends the process.
class CurlEnvironment {
 public:
  CurlEnvironment() {
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
      std::cerr << texts::kCurlEnvironmentFailed << std::endl;
      std::exit(1);
    }
  }
  ~CurlEnvironment() { curl_global_cleanup(); }
  CurlEnvironment(CurlEnvironment const&) = delete;
  CurlEnvironment& operator=(CurlEnvironment const&) = delete;
};

CurlEnvironment const curlEnvironment;

struct WriteTarget {
  std::vector<unsigned char>* bytes;
  std::uint64_t maxBytes;
  bool overflowed = false;
};

// Appends every delivery to the buffer; refusing a delivery (returning less
// than its size) makes libcurl abort the transfer, which is how bodies of
// unannounced length are held to the size limit.
std::size_t _writeToBuffer(char* data, std::size_t size, std::size_t count, void* userData) {
  auto* target = static_cast<WriteTarget*>(userData);
  std::size_t const length = size * count;
  if (target->bytes->size() + length > target->maxBytes) {
    target->overflowed = true;
    return 0;
  }
  target->bytes->insert(target->bytes->end(), reinterpret_cast<unsigned char*>(data),
                        reinterpret_cast<unsigned char*>(data) + length);
  return length;
}

struct EasyHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// Applies one option; a refused option is a set-up failure, since running the
// transfer without it could drop one of the limits.
template <class Value>
void _set(CURL* handle, CURLoption option, Value value, std::string const& uri) {
  if (curl_easy_setopt(handle, option, value) != CURLE_OK) {
    logging::log("ImageHandler::_loadResource: libcurl refused option " + std::to_string(option) +
                     " for " + texts::quoted(uri),
                 std::string(texts::kLogKey), /*indent=*/0, logging::LogMsgType::Info);
    throw TessivException(StatusCodes::IMAGE_NOT_READABLE, texts::fetchFailed(uri));
  }
}

}  // namespace

FetchedResource fetchResource(std::string const& rawUri, FetchLimits const& limits) {
  std::string const uri = detail::_trim(rawUri);
  std::unique_ptr<CURL, EasyHandleDeleter> handle(curl_easy_init());
  if (!handle) throw std::runtime_error(std::string(texts::kFetchSetUpFailed));
  CURL* const curl = handle.get();

  FetchedResource resource;
  WriteTarget target{&resource.bytes, limits.maxBytes};
  char errorBuffer[CURL_ERROR_SIZE] = {};

  _set(curl, CURLOPT_ERRORBUFFER, errorBuffer, uri);
  _set(curl, CURLOPT_NOSIGNAL, 1L, uri);
  _set(curl, CURLOPT_SSL_VERIFYPEER, 1L, uri);
  _set(curl, CURLOPT_SSL_VERIFYHOST, 2L, uri);
  _set(curl, CURLOPT_PROTOCOLS_STR, "http,https", uri);
  _set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https", uri);
  _set(curl, CURLOPT_FAILONERROR, 1L, uri);
  _set(curl, CURLOPT_HEADER, 0L, uri);
  _set(curl, CURLOPT_FOLLOWLOCATION, 1L, uri);
  _set(curl, CURLOPT_MAXREDIRS, limits.maxRedirects, uri);
  _set(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()), uri);
  _set(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.transferTimeout.count()), uri);
  _set(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond, uri);
  _set(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedTime.count()), uri);
  _set(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes), uri);
  _set(curl, CURLOPT_USERAGENT, kUserAgent, uri);
  _set(curl, CURLOPT_URL, uri.c_str(), uri);
  _set(curl, CURLOPT_WRITEFUNCTION, &_writeToBuffer, uri);
  _set(curl, CURLOPT_WRITEDATA, static_cast<void*>(&target), uri);

  CURLcode const result = curl_easy_perform(curl);
  if (result != CURLE_OK) {
    std::string reason = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
    if (target.overflowed)
      reason = "body larger than " + std::to_string(limits.maxBytes) + " bytes";
    logging::log(
        "ImageHandler::_loadResource: fetch of " + texts::quoted(uri) + " failed: " + reason,
        std::string(texts::kLogKey), /*indent=*/0, logging::LogMsgType::Info);
    throw TessivException(StatusCodes::IMAGE_NOT_READABLE, texts::fetchFailed(uri));
  }

  char* contentType = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
      contentType != nullptr) {
    resource.contentType = contentType;
  }
  return resource;
}

}  // namespace qor::tessiv::engine::image_handler
