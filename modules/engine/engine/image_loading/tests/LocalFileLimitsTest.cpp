#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ImageLoadingTestSupport.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "qor/testing/Fifo.hpp"

// What a local file may cost the loader: only regular files are opened, and
// never by waiting; files are read whole only up to the download limit; no
// decoder is asked for an image of more pixels than the process allows.
namespace qor::tessiv::engine::image_loading_test {
namespace {

namespace handler = image_handler;
using qor::testing::Fifo;

constexpr std::uint64_t kMaxFileBytes = 256ull << 20;

std::uint32_t crc32(unsigned char const* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBig32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// A valid small PNG whose header is changed to declare width x height (the
// header's checksum made to match), so that the decoder takes it at its word.
std::vector<unsigned char> pngDeclaring(std::uint32_t width, std::uint32_t height) {
  std::vector<unsigned char> png = encode(cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3)), ".png");
  putBig32(png, 16, width);
  putBig32(png, 20, height);
  putBig32(png, 29, crc32(png.data() + 12, 17));  // over "IHDR" and its 13 bytes
  return png;
}

// A FIFO named like a photo made the loader wait for a writer forever: the
// open of a FIFO for reading blocks until someone opens it for writing.
TEST(LocalFileLimits, FifoIsRefusedWithoutWaiting) {
  TempFolder folder;
  for (std::string const name : {"photo.jpg", "photo.nef"}) {
    Fifo const fifo(folder.file(name));
    std::string const uri = independent::pathToFileUri(fifo.path());
    std::string const text = "ImageHandler: Could not read image: " + fifo.path();
    EXPECT_TRUE(fifo.finishesWithin(
        std::chrono::seconds(5),
        [&] {
          expectTessivError([&] { handler::loadResource(RegisteredImage(uri), 0, 0, 0); }, 103,
                            text);
          expectTessivError([&] { handler::loadResource(UnregisteredImage(uri), 0, 0, 0); }, 103,
                            text);
          expectTessivError([&] { handler::computeFileHash(RegisteredImage(uri)); }, 103, text);
        }))
        << name << " made the loader wait";
  }
}

// A local file was read whole whatever its size: a 6 GB file became a 6 GB
// buffer. A sparse file one byte over the limit costs no disk space.
TEST(LocalFileLimits, FileLargerThanADownloadMayBeIsNotRead) {
  TempFolder folder;
  std::string const path = folder.file("huge.jpg");
  writeFile(path, encode(cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(0)), ".jpg"));
  std::filesystem::resize_file(path, kMaxFileBytes + 1);
  std::string const uri = independent::pathToFileUri(path);
  expectTessivError([&] { handler::loadResource(RegisteredImage(uri), 0, 0, 0); }, 103,
                    "ImageHandler: Could not read image: " + path);

  // At the limit the file is read, and the JPEG at its start decoded.
  std::filesystem::resize_file(path, kMaxFileBytes);
  EXPECT_EQ(handler::loadResource(RegisteredImage(uri), 0, 0, 0).size(), cv::Size(4, 4));
}

// A 100-byte PNG declaring 32768 x 32768 made OpenCV reserve 3 GiB for its
// pixels before reading any of them (its own limit is 2^30 pixels).
TEST(LocalFileLimits, ImageDeclaringTooManyPixelsIsNotDecoded) {
  TempFolder folder;
  std::string const text =
      "ImageHandler: Image is too large (32768 x 32768). Maximum pixel count is 200000000.";
  std::vector<unsigned char> const huge = pngDeclaring(32768, 32768);
  writeFile(folder.file("huge.png"), huge);
  std::string const uri = fileUri(folder, "huge.png");
  expectTessivError([&] { handler::loadResource(RegisteredImage(uri), 0, 0, 0); }, 110, text);

  UnregisteredImage carried("file:///carried/huge.png");
  carried.addImageData(huge);
  expectTessivError([&] { handler::loadResource(carried, 0, 0, 0); }, 110, text);

  // Within the limit the same kind of file goes to the decoder.
  writeFile(folder.file("small.png"), pngDeclaring(4, 4));
  EXPECT_EQ(handler::loadResource(RegisteredImage(fileUri(folder, "small.png")), 0, 0, 0).size(),
            cv::Size(4, 4));
}

}  // namespace
}  // namespace qor::tessiv::engine::image_loading_test
