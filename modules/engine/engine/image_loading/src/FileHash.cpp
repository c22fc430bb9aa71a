#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <string>

#include "ImageDecoding.hpp"
#include "ImageLoadingTexts.hpp"
#include "qor/independent/FileUri.hpp"
#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "qor/tessiv/engine/image_loading/ResourceFetch.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::image_handler {

using error_handling::StatusCodes;
using error_handling::TessivException;

std::string computeFileHash(ImageBase const& image) {
  if (!image.hasFileUri()) throw TessivException(StatusCodes::INVALID_ARGUMENT, texts::kNoFileUri);
  std::string const uri = detail::_trim(image.fileUri());
  detail::Bytes const bytes = independent::isFileUri(uri)
                                  ? detail::_loadIntraResource(independent::fileUriToPath(uri))
                                  : fetchResource(uri).bytes;

  // MD5 serves only to recognise identical files, never as a security check.
  CryptoPP::Weak::MD5 md5;
  CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
  md5.CalculateDigest(digest, bytes.data(), bytes.size());

  // Written digit by digit: the digest is stored, and a stream would follow
  // the process locale.
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string hex;
  for (CryptoPP::byte b : digest) {
    hex += kHexDigits[b >> 4];
    hex += kHexDigits[b & 15];
  }
  return hex;
}

}  // namespace qor::tessiv::engine::image_handler
