#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ImageLoadingTestSupport.hpp"
#include "LoopbackHttpServer.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "qor/tessiv/engine/image_loading/ResourceFetch.hpp"

namespace qor::tessiv::engine::image_loading_test {
namespace {

namespace handler = image_handler;
using Response = LoopbackHttpServer::Response;
using Request = LoopbackHttpServer::Request;

std::string const& jpegBody() {
  static std::string const body = [] {
    auto const bytes = encode(quadrants(40, 30), ".jpg");
    return std::string(bytes.begin(), bytes.end());
  }();
  return body;
}

// Serves a small photo under several names and content types, a 404 and a
// redirection, the way web servers and image hosts answer.
Response photoSite(Request const& request) {
  std::string const& t = request.target;
  if (t == "/photo.jpg") return {200, {{"Content-Type", "image/jpeg"}}, jpegBody()};
  if (t == "/photo.bin") return {200, {{"Content-Type", "image/png"}}, jpegBody()};
  if (t == "/untyped.jpg" || t.rfind("/p.jpg", 0) == 0) return {200, {}, jpegBody()};
  if (t == "/params.bin") return {200, {{"Content-Type", "image/png; q=1"}}, jpegBody()};
  if (t == "/moved.jpg") return {302, {{"Location", "/photo.jpg"}}, ""};
  return {404, {{"Content-Type", "text/html"}}, "<html>not here</html>"};
}

TEST(ResourceFetch, FetchedPhotoIsDecodedAndNamesOurUserAgent) {
  LoopbackHttpServer server(photoSite);
  cv::Mat const image =
      handler::loadResource(UnregisteredImage(server.url("/photo.jpg")), 16, 16, 16);
  EXPECT_EQ(image.cols, 40);
  EXPECT_EQ(image.rows, 30);
  auto const requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].head.find("\r\nUser-Agent: TESSIV/0.1\r\n"), std::string::npos)
      << requests[0].head;
}

// The content type decides when it is one of the known image types, exactly
// as sent; otherwise the extension of the path (without query) does, and
// fetched bytes of a type OpenCV does not read are refused.
TEST(ResourceFetch, ContentTypeOrExtensionChoosesTheDecoder) {
  LoopbackHttpServer server(photoSite);
  for (std::string const target : {"/photo.bin", "/untyped.jpg", "/p.jpg?sig=1", "/moved.jpg"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(handler::loadResource(RegisteredImage(server.url(target)), 0, 0, 0).cols, 40);
  }
  // A content type with parameters is not in the table; a fragment is not
  // cut off the name, so ".jpg#part" is no type OpenCV reads.
  for (std::string const target : {"/params.bin", "/p.jpg#part"}) {
    SCOPED_TRACE(target);
    std::string const url = server.url(target);
    expectTessivError([&] { handler::loadResource(RegisteredImage(url), 0, 0, 0); }, 116,
                      "ImageHandler: Could not decode image from image data with Raw-Module. Image "
                      "data is supported for OpenCV formats only: " +
                          url);
  }
}

TEST(ResourceFetch, HttpErrorGives103) {
  LoopbackHttpServer server(photoSite);
  std::string const url = server.url("/gone.jpg");
  std::string const fetchText = "ImageHandler: could not fetch resource: \"" + url + "\"";
  expectTessivError([&] { handler::loadResource(RegisteredImage(url), 0, 0, 0); }, 103, fetchText);
  expectTessivError([&] { handler::loadResource(UnregisteredImage(url), 0, 0, 0); }, 103,
                    "ImageHandler: could not fetch resource (exception): \"" + url +
                        "\": TessivException: 103: " + fetchText);
  expectTessivError([&] { handler::computeFileHash(RegisteredImage(url)); }, 103, fetchText);
}

TEST(ResourceFetch, DigestOfFetchedBytesEqualsDigestOfTheFile) {
  LoopbackHttpServer server(photoSite);
  TempFolder folder;
  writeFile(folder.file("same.jpg"), jpegBody());
  EXPECT_EQ(handler::computeFileHash(RegisteredImage(server.url("/photo.jpg"))),
            handler::computeFileHash(RegisteredImage(fileUri(folder, "same.jpg"))));
}

// A body larger than the limit is cut off, whether the server announces its
// length or just keeps sending.
TEST(ResourceFetch, OversizeBodyIsCutOff) {
  std::string const big(64 * 1024, 'x');
  LoopbackHttpServer server([&](Request const& request) {
    Response response{200, {{"Content-Type", "image/jpeg"}}, big};
    response.sendContentLength = request.target == "/announced";
    response.pieceSize = 4096;
    return response;
  });
  handler::FetchLimits limits;
  limits.maxBytes = 10'000;
  for (std::string const target : {"/announced", "/unannounced"}) {
    SCOPED_TRACE(target);
    std::string const url = server.url(target);
    expectTessivError([&] { handler::fetchResource(url, limits); }, 103,
                      "ImageHandler: could not fetch resource: \"" + url + "\"");
  }
  limits.maxBytes = big.size();
  EXPECT_EQ(handler::fetchResource(server.url("/unannounced"), limits).bytes.size(), big.size());
}

// A server that trickles its body is cut off at the transfer time limit
// instead of holding the analysis thread.
TEST(ResourceFetch, SlowBodyIsCutOffAtTheTimeLimit) {
  LoopbackHttpServer server([](Request const&) {
    Response response{200, {{"Content-Type", "image/jpeg"}}, std::string(400, 'x')};
    response.pieceSize = 10;
    response.pieceDelay = std::chrono::milliseconds(100);
    return response;
  });
  handler::FetchLimits limits;
  limits.transferTimeout = std::chrono::milliseconds(500);
  auto const start = std::chrono::steady_clock::now();
  EXPECT_THROW(handler::fetchResource(server.url("/slow.jpg"), limits),
               error_handling::TessivException);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// Only http and https are fetched, also at the end of a redirection, and
// redirections are followed a bounded number of times.
TEST(ResourceFetch, ProtocolsAndRedirectionsAreBounded) {
  TempFolder folder;
  writeFile(folder.file("secret.jpg"), jpegBody());
  std::string const secretUri = fileUri(folder, "secret.jpg");
  LoopbackHttpServer server([&](Request const& request) -> Response {
    std::string const& t = request.target;
    if (t == "/to-file") return {302, {{"Location", secretUri}}, ""};
    if (t == "/to-ftp") return {302, {{"Location", "ftp://127.0.0.1/x.jpg"}}, ""};
    if (t.rfind("/hop/", 0) == 0) {
      int const n = std::stoi(t.substr(5));
      if (n == 0) return {200, {{"Content-Type", "image/jpeg"}}, jpegBody()};
      return {302, {{"Location", "/hop/" + std::to_string(n - 1)}}, ""};
    }
    return {404, {}, ""};
  });
  handler::FetchLimits limits;
  limits.maxRedirects = 3;
  EXPECT_EQ(handler::fetchResource(server.url("/hop/3"), limits).bytes.size(), jpegBody().size());
  std::vector<std::string> const refused = {server.url("/to-file"),       server.url("/to-ftp"),
                                            server.url("/hop/4"),         "ftp://127.0.0.1:1/x.jpg",
                                            "gopher://127.0.0.1:1/x.jpg", "scp://127.0.0.1/x.jpg"};
  for (std::string const& url : refused) {
    SCOPED_TRACE(url);
    expectTessivError([&] { handler::fetchResource(url, limits); }, 103,
                      "ImageHandler: could not fetch resource: \"" + url + "\"");
  }
}

}  // namespace
}  // namespace qor::tessiv::engine::image_loading_test
