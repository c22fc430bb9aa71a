#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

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

namespace {

// Local files are hashed in pieces, so that their size costs time, not
// memory: a camera raw file may be larger than any file the loader reads
// whole.
void _hashLocalFile(std::string const& path, CryptoPP::Weak::MD5& md5) {
  independent::RegularFile const file = detail::_openLocalFile(path);
  std::vector<unsigned char> piece(1 << 20);
  try {
    for (std::uint64_t at = 0;;) {
      std::size_t const got = file.readAt(at, piece.data(), piece.size());
      if (got == 0) return;
      md5.Update(piece.data(), got);
      at += got;
    }
  } catch (std::system_error const&) {
    throw TessivException(StatusCodes::IMAGE_NOT_READABLE, texts::cannotReadFile(path));
  }
}

}  // namespace

std::string computeFileHash(ImageBase const& image) {
  if (!image.hasFileUri())
    throw TessivException(StatusCodes::INVALID_ARGUMENT, std::string(texts::kNoFileUri));
  std::string const uri = detail::_trim(image.fileUri());

  // MD5 serves only to recognise identical files, never as a security check.
  CryptoPP::Weak::MD5 md5;
  if (independent::isFileUri(uri)) {
    _hashLocalFile(independent::fileUriToPath(uri), md5);
  } else {
    detail::Bytes const bytes = fetchResource(uri).bytes;
    md5.Update(bytes.data(), bytes.size());
  }
  CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
  md5.Final(digest);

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
