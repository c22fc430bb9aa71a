#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Fetching a photo that is not a local file. The transfer is bounded so that
// a hostile or broken server cannot stall an analysis thread or exhaust
// memory: only http and https (also after redirections), TLS peer and host
// verification always on, a connect time limit, a limit on the whole
// transfer, a minimum transfer speed, a size limit and a bounded number of
// redirections.
namespace qor::tessiv::engine::image_handler {

// The user agent sent with every fetch.
inline constexpr char const* kUserAgent = "TESSIV/0.1";

struct FetchLimits {
  std::chrono::milliseconds connectTimeout{15'000};
  // The whole transfer, redirections included.
  std::chrono::milliseconds transferTimeout{120'000};
  // A transfer slower than lowSpeedBytesPerSecond for lowSpeedTime is cut off.
  long lowSpeedBytesPerSecond = 1024;
  std::chrono::seconds lowSpeedTime{30};
  // Bodies larger than this are cut off, whether or not the server announces
  // their length.
  std::uint64_t maxBytes = 256ull * 1024 * 1024;
  long maxRedirects = 5;
};

struct FetchedResource {
  // The Content-Type the server sent, exactly as sent; empty when none.
  std::string contentType;
  std::vector<unsigned char> bytes;
};

// Fetches the URI (leading and trailing white space removed) with a GET.
// Throws std::runtime_error "ImageHandler: could not initialize resource
// fetching" when no transfer handle can be made, and TessivException 103
// "ImageHandler: could not fetch resource: \"<uri>\"" on every other failure:
// connection, TLS verification, an HTTP error status, a refused protocol, too
// many redirections, a time or size limit. The cause goes to the image-loading
// log. Thread-safe: every call uses its own handle.
FetchedResource fetchResource(std::string const& uri, FetchLimits const& limits = FetchLimits{});

}  // namespace qor::tessiv::engine::image_handler
