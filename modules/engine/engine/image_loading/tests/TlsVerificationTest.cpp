#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "ImageLoadingTestSupport.hpp"
#include "LoopbackListener.hpp"
#include "qor/tessiv/engine/image_loading/ResourceFetch.hpp"

namespace qor::tessiv::engine::image_loading_test {
namespace {

// An https server on 127.0.0.1 whose certificate is self-signed for
// "127.0.0.1": a client that checks certificates must refuse it, a client
// that does not gets the body "photo".
class SelfSignedHttpsServer {
 public:
  SelfSignedHttpsServer() {
    key_ = EVP_EC_gen("P-256");
    certificate_ = X509_new();
    if (key_ == nullptr || certificate_ == nullptr) throw std::runtime_error("key or certificate");
    X509_set_version(certificate_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate_), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate_), 3600);
    X509_set_pubkey(certificate_, key_);
    X509_NAME* name = X509_get_subject_name(certificate_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<unsigned char const*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate_, name);
    X509_sign(certificate_, key_, EVP_sha256());

    context_ = SSL_CTX_new(TLS_server_method());
    if (context_ == nullptr || SSL_CTX_use_certificate(context_, certificate_) != 1 ||
        SSL_CTX_use_PrivateKey(context_, key_) != 1) {
      throw std::runtime_error("TLS context");
    }

    listener_.start([this](int fd) { handleConnection(fd); });
  }

  ~SelfSignedHttpsServer() {
    // The connection thread uses the context until it has stopped.
    listener_.stop();
    SSL_CTX_free(context_);
    X509_free(certificate_);
    EVP_PKEY_free(key_);
  }

  std::string url() const {
    return "https://127.0.0.1:" + std::to_string(listener_.port()) + "/photo.jpg";
  }
  int requestsServed() const { return served_; }

 private:
  void handleConnection(int fd) {
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      char buffer[4096];
      if (SSL_read(ssl, buffer, sizeof buffer) > 0) {
        std::string const answer =
            "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nphoto";
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        ++served_;
      }
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }

  EVP_PKEY* key_ = nullptr;
  X509* certificate_ = nullptr;
  SSL_CTX* context_ = nullptr;
  std::atomic<int> served_{0};
  LoopbackListener listener_;
};

std::size_t _discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// A fetch of a server whose certificate nobody vouches for must fail: the
// photo loader once switched certificate checks off.
TEST(TlsVerification, UntrustedCertificateIsRefused) {
  SelfSignedHttpsServer server;

  // The server works for a client that skips the checks...
  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  curl_easy_setopt(curl, CURLOPT_URL, server.url().c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &_discard);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
  curl_easy_cleanup(curl);
  EXPECT_EQ(server.requestsServed(), 1);

  // ... and our fetch refuses it.
  expectTessivError([&] { image_handler::fetchResource(server.url()); }, 103,
                    "ImageHandler: could not fetch resource: \"" + server.url() + "\"");
  EXPECT_EQ(server.requestsServed(), 1);
}

}  // namespace
}  // namespace qor::tessiv::engine::image_loading_test
