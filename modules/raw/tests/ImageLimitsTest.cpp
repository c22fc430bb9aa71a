/*
 * Tests `declaredImageSize`, which reports the width and height an image header declares without
 * decoding any pixels, and `isWithinPixelLimit`. It then checks that each back end refuses files
 * declaring too many pixels, and that named pipes are refused within a deadline. Helpers build
 * headers byte by byte: `appendBig` and `appendLittle` write an integer of a chosen byte width,
 * and `tiffDeclaring` builds a one-directory TIFF. Each format table pairs a header with the size
 * a decoder would read, or with `nullopt` where no size may be given. The FIFO cases wrap each
 * open in a five-second deadline, so an open that blocks shows up as a failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "ReaderTestSupport.hpp"
#include "qor/raw/ImageLimits.hpp"
#include "qor/testing/Fifo.hpp"

namespace qor::raw {
namespace image_limits_test {

using Code = RawModuleStatusCodes;
using testing::Bytes;

void appendText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}
// Writes the low `size` bytes of `value`, most significant first; for example, 50000 with size 2
// gives `0xC3 0x50`.
void appendBig(Bytes& out, std::uint64_t value, int size) {
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}
// The same bytes in least-significant-first order; bits above `8 * size` are dropped, so the value
// must fit the width asked for.
void appendLittle(Bytes& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}
Bytes text(const std::string& content) { return Bytes(content.begin(), content.end()); }

// A TIFF file of one directory that declares width x height and nothing
// else.
Bytes tiffDeclaring(std::uint32_t width, std::uint32_t height) {
  Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};
  // Each entry takes 12 bytes: the tag, type LONG, a count of 1 and the value stored inline. Tags
  // `0x0100` and `0x0101` are the TIFF image width and length, and the final zero ends the
  // directory chain.
  for (auto [tag, value] : {std::pair{0x0100u, width}, std::pair{0x0101u, height}}) {
    appendLittle(tiff, tag, 2);
    appendLittle(tiff, 4, 2);  // LONG
    appendLittle(tiff, 1, 4);
    appendLittle(tiff, value, 4);
  }
  appendLittle(tiff, 0, 4);
  return tiff;
}

// Adapts the pointer-and-length interface so the cases can pass byte vectors.
std::optional<ImageSize> declared(const Bytes& bytes) {
  return declaredImageSize(bytes.data(), bytes.size());
}

// Encodes a 101-column, 67-row image, so every case in the next test expects `ImageSize(101, 67)`,
// width first; a failed encode is reported with its extension.
Bytes encoded(const std::string& extension, int type, std::vector<int> parameters = {}) {
  cv::Mat image(67, 101, type, cv::Scalar::all(0.5));
  Bytes bytes;
  EXPECT_TRUE(cv::imencode(extension, image, bytes, parameters)) << extension;
  return bytes;
}

// Every format OpenCV encodes (and so decodes) is sized from its header.
TEST(DeclaredImageSize, ReadsTheHeaderOfEveryFormatOpenCvDecodes) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // PFM, Radiance HDR and OpenEXR take 32-bit float data, PBM and PGM take a single channel, and
  // the rest take 8-bit three-channel data.
  const std::vector<Case> cases = {
      {"BMP", encoded(".bmp", CV_8UC3)},
      {"JPEG", encoded(".jpg", CV_8UC3)},
      {"PNG", encoded(".png", CV_8UC3)},
      {"WebP lossy", encoded(".webp", CV_8UC3, {cv::IMWRITE_WEBP_QUALITY, 80})},
      {"WebP lossless", encoded(".webp", CV_8UC3, {cv::IMWRITE_WEBP_QUALITY, 101})},
      {"PBM", encoded(".pbm", CV_8UC1)},
      {"PGM", encoded(".pgm", CV_8UC1)},
      {"PPM", encoded(".ppm", CV_8UC3)},
      {"PAM", encoded(".pam", CV_8UC3)},
      {"PFM", encoded(".pfm", CV_32FC3)},
      {"Sun raster", encoded(".ras", CV_8UC3)},
      {"TIFF", encoded(".tif", CV_8UC3)},
      {"Radiance HDR", encoded(".hdr", CV_32FC3)},
      {"JPEG 2000", encoded(".jp2", CV_8UC3)},
      {"OpenEXR", encoded(".exr", CV_32FC3)},
  };
  for (const Case& c : cases) {
    // The header size must match, and OpenCV must really decode the same bytes, so each case is a
    // format both sides accept.
    EXPECT_EQ(declared(c.bytes), ImageSize(101, 67)) << c.what;
    EXPECT_FALSE(cv::imdecode(c.bytes, cv::IMREAD_UNCHANGED).empty()) << c.what;
  }
}

// Headers written by hand, each declaring 70000 x 50000 pixels (or the most
// its format can say) the way its decoder reads them.
TEST(DeclaredImageSize, ReadsSizesAsTheDecodersDo) {
  // Starts from a real PNG and overwrites the IHDR width and height, which PNG stores big-endian
  // after the chunk's length and type.
  Bytes png = encoded(".png", CV_8UC3);
  png[16] = 0, png[17] = 1, png[18] = 0x11, png[19] = 0x70;  // 70000
  png[20] = 0, png[21] = 0, png[22] = 0xC3, png[23] = 0x50;  // 50000

  Bytes bmp = text("BM");
  bmp.resize(14, 0);
  appendLittle(bmp, 40, 4);
  appendLittle(bmp, 70000, 4);
  // A negative height marks rows stored top down, so the expected height is its magnitude, 50000.
  appendLittle(bmp, static_cast<std::uint32_t>(-50000), 4);  // rows stored top down

  Bytes bmpCore = text("BM");
  bmpCore.resize(14, 0);
  // The 12-byte core header holds 16-bit width and height fields, so 60000 x 40000 stays within
  // what it can state.
  appendLittle(bmpCore, 12, 4);
  appendLittle(bmpCore, 60000, 2);
  appendLittle(bmpCore, 40000, 2);

  // Stray bytes and fill bytes between segments, as libjpeg skips them; the
  // first frame header counts.
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'a',  'b',
                'x',  'x',  0xFF, 0xFF, 0xC2, 0x00, 0x0B, 8};
  // A JPEG frame header gives the height before the width, so this progressive frame declares
  // 60000 wide by 50000 high. The baseline frame appended next must be ignored.
  appendBig(jpeg, 50000, 2);
  appendBig(jpeg, 60000, 2);
  jpeg.insert(jpeg.end(), {1, 1, 0x11, 0, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 1, 0, 1});

  // Wraps one chunk in a RIFF/WEBP container. The RIFF size counts the "WEBP" tag plus the chunk's
  // 8-byte header and data, and the result is padded to 40 bytes.
  const auto webp = [](const char* chunk, const Bytes& data) {
    Bytes out = text("RIFF");
    appendLittle(out, 4 + 8 + data.size(), 4);
    appendText(out, "WEBP");
    appendText(out, chunk);
    appendLittle(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    out.resize(40, 0);
    return out;
  };
  Bytes vp8x = {0, 0, 0, 0};
  // VP8X stores width minus one and height minus one in 24 bits each, so 69999 and 49999 declare
  // 70000 x 50000.
  appendLittle(vp8x, 69999, 3);
  appendLittle(vp8x, 49999, 3);
  Bytes vp8l = {0x2F};
  // After the signature byte, VP8L packs width-1 and height-1 into 14 bits each, so the largest
  // field, 16383, means 16384 x 16384.
  appendLittle(vp8l, 16383 | (16383u << 14), 4);
  // After the frame tag and start code, the lossy header gives 14-bit width and height, so 16383
  // is the largest size it can state.
  Bytes vp8 = {0, 0, 0, 0x9D, 0x01, 0x2A};
  appendLittle(vp8, 16383, 2);
  appendLittle(vp8, 16383, 2);

  // The Sun raster magic is followed by big-endian width and height, and the rest of the 32-byte
  // header stays zero.
  Bytes sun = {0x59, 0xA6, 0x6A, 0x95};
  appendBig(sun, 70000, 4);
  appendBig(sun, 50000, 4);
  sun.resize(32, 0);

  // Builds a codestream that opens with a SIZ segment. The size is the grid's right or bottom edge
  // minus the left or top offset, so `siz(70010, 50020, 10, 20)` gives 70000 x 50000.
  const auto siz = [](std::uint32_t right, std::uint32_t bottom, std::uint32_t left,
                      std::uint32_t top) {
    Bytes out = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00};
    for (std::uint32_t value : {right, bottom, left, top, 0u, 0u, 0u, 0u}) appendBig(out, value, 4);
    out.resize(60, 0);
    return out;
  };
  // The codestream decides, whatever the JP2 header box says.
  Bytes jp2 = {0, 0, 0, 12, 'j', 'P', ' ', ' ', '\r', '\n', 0x87, '\n'};
  // The `ftyp` and `jp2h` boxes come first, and the `ihdr` inside states a different, tiny size;
  // the `jp2c` box that follows carries the SIZ that must win.
  appendBig(jp2, 20, 4);
  appendText(jp2, "ftypjp2 ");
  appendBig(jp2, 0, 4);
  appendText(jp2, "jp2 ");
  appendBig(jp2, 8 + 22, 4);
  appendText(jp2, "jp2h");
  appendBig(jp2, 22, 4);
  appendText(jp2, "ihdr");
  appendBig(jp2, 1, 4);
  appendBig(jp2, 1, 4);
  jp2.insert(jp2.end(), {0, 3, 7, 7, 0, 0});
  const Bytes codestream = siz(70010, 50020, 10, 20);
  // A box length counts its own 8-byte length and type header plus the contents.
  appendBig(jp2, 8 + codestream.size(), 4);
  appendText(jp2, "jp2c");
  jp2.insert(jp2.end(), codestream.begin(), codestream.end());

  // Builds an OpenEXR header: each attribute is a null-terminated name and type, a 4-byte size and
  // the value, and an empty name closes the list. Without `dataWindow`, the header states no size.
  const auto exr = [](bool withWindow) {
    Bytes out = {0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
    const auto attribute = [&](const char* name, const char* type, const Bytes& value) {
      appendText(out, name);
      out.push_back(0);
      appendText(out, type);
      out.push_back(0);
      appendLittle(out, value.size(), 4);
      out.insert(out.end(), value.begin(), value.end());
    };
    attribute("compression", "compression", {0});
    if (withWindow) {
      Bytes window;
      // A box2i holds xMin, yMin, xMax and yMax inclusively, so -10..69989 gives 70000 wide and
      // 0..49999 gives 50000 high.
      for (std::int32_t v : {-10, 0, 69989, 49999})
        appendLittle(window, static_cast<std::uint32_t>(v), 4);
      attribute("dataWindow", "box2i", window);
    }
    out.push_back(0);
    return out;
  };

  // A scan marker appears before any frame header, so the later frame must not lend its size.
  Bytes sosFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0, 0, 0xFF,
                    0xC0, 0x00, 0x0B, 8,    1,    0,    1, 0, 1};
  // A valid JPEG 2000 file with the DICOM mark placed at offset 128, which makes it a file that no
  // size may be reported for.
  Bytes dicom = encoded(".jp2", CV_8UC3);
  std::copy_n("DICM", 4, dicom.begin() + 128);
  Bytes nitf = text("NITF02.10");
  nitf.resize(400, ' ');

  struct Case {
    const char* what;
    Bytes bytes;
    std::optional<ImageSize> size;
  };
  const std::vector<Case> cases = {
      {"PNG", png, ImageSize(70000, 50000)},
      {"BMP, rows top down", bmp, ImageSize(70000, 50000)},
      {"BMP, core header", bmpCore, ImageSize(60000, 40000)},
      {"JPEG", jpeg, ImageSize(60000, 50000)},
      {"WebP extended", webp("VP8X", vp8x), ImageSize(70000, 50000)},
      {"WebP lossless", webp("VP8L", vp8l), ImageSize(16384, 16384)},
      {"WebP lossy", webp("VP8 ", vp8), ImageSize(16383, 16383)},
      {"Sun raster", sun, ImageSize(70000, 50000)},
      {"PPM with a comment", text("P6\n# by hand\n70000 50000\n255\n"), ImageSize(70000, 50000)},
      {"PAM", text("P7\nWIDTH 70000\n# by hand\nHEIGHT 50000\nDEPTH 3\nMAXVAL 255\nENDHDR\n"),
       ImageSize(70000, 50000)},
      {"PFM", text("PF\n70000 50000\n-1.0\n"), ImageSize(70000, 50000)},
      {"Radiance HDR", text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 50000 +X 70000\n"),
       ImageSize(70000, 50000)},
      {"TIFF", tiffDeclaring(70000, 50000), ImageSize(70000, 50000)},
      {"JPEG 2000 codestream", siz(70010, 50020, 10, 20), ImageSize(70000, 50000)},
      {"JP2", jp2, ImageSize(70000, 50000)},
      {"OpenEXR", exr(true), ImageSize(70000, 50000)},
      // Data no decoder here sizes is not to be decoded at all.
      {"nothing", {}, std::nullopt},
      {"GIF", text("GIF89a\x10\x00\x10\x00"), std::nullopt},
      {"PNG cut short", Bytes(png.begin(), png.begin() + 20), std::nullopt},
      {"JPEG scan before any frame", sosFirst, std::nullopt},
      {"Radiance HDR turned", text("#?RADIANCE\n\n+Y 5 +X 7\n"), std::nullopt},
      {"OpenEXR without a data window", exr(false), std::nullopt},
      {"JPEG 2000 with DICOM's mark (OpenCV hands it to GDCM)", dicom, std::nullopt},
      {"NITF (OpenCV hands it to GDAL)", nitf, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(declared(c.bytes), c.size) << c.what;

  // 20000 x 10000 (200,000,000 pixels) passes, while one more row (200,020,000) fails. 0xFFFFFFFF
  // squared needs 64 bits, so a 32-bit product would wrap to a small value.
  EXPECT_TRUE(isWithinPixelLimit({20000, 10000}));
  EXPECT_FALSE(isWithinPixelLimit({20000, 10001}));
  EXPECT_FALSE(isWithinPixelLimit({0xFFFFFFFF, 0xFFFFFFFF})) << "the product must not wrap";
}

// How one back end answers for one file.
struct ReaderCase {
  const char* name;
  ProviderMode mode;
  std::string message;
};

class ReaderLimits : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
};

// Every back end let a file declaring a huge image through to its decoder,
// which allocated the whole image (gigabytes for a file of a few hundred
// bytes) before reading any pixel.
TEST_F(ReaderLimits, FilesDeclaringTooManyPixelsAreRefused) {
  // 20000 x 12000 is 240 million pixels, over the limit; `rawPixels` is switched off, as only the
  // declared size is judged.
  testing::DngOptions hugeDng;
  hugeDng.width = 20000;
  hugeDng.height = 12000;
  hugeDng.rawPixels = false;
  const Bytes dng = testing::dngFile(hugeDng);
  testing::writeFile(folder_.file("huge.dng"), dng);
  testing::writeFile(folder_.file("huge.nef"), dng);  // LibRaw reads the DNG as a camera raw file

  // 20000 x 20000 is 400 million pixels.
  testing::writeFile(folder_.file("huge.tif"), tiffDeclaring(20000, 20000));

  // Photoshop's header: signature, version, reserved, channels, rows,
  // columns, depth, colour mode; then three empty sections and raw data.
  Bytes psd = text("8BPS");
  appendBig(psd, 1, 2);
  psd.resize(psd.size() + 6, 0);
  appendBig(psd, 3, 2);
  appendBig(psd, 16000, 4);
  // 16000 rows by 16000 columns is 256 million pixels, over the limit.
  appendBig(psd, 16000, 4);
  appendBig(psd, 8, 2);
  appendBig(psd, 3, 2);
  for (int section = 0; section < 3; ++section) appendBig(psd, 0, 4);
  appendBig(psd, 0, 2);
  testing::writeFile(folder_.file("huge.psd"), psd);

  // Each back end reports the size as declared in the file, width first, for example 20000 x 12000
  // for both copies of the DNG.
  for (const ReaderCase& c : std::vector<ReaderCase>{
           {"huge.tif", ProviderMode::system,
            "RawReaderMac::RawReaderMac(): Image too large: 20000 x 20000 pixels"},
           {"huge.nef", ProviderMode::libRaw,
            "RawReaderLibRaw::RawReaderLibRaw(): Image too large: 20000 x 12000 pixels"},
           {"huge.dng", ProviderMode::dng,
            "RawReaderDngSdk::RawReaderDngSdk(): Image too large: 20000 x 12000 pixels"},
           {"huge.psd", ProviderMode::imageMagick,
            "RawReaderImageMagick::RawReaderImageMagick(): Image too large: 16000 x 16000 pixels"},
       }) {
    auto [status, reader] = makeRawReader(folder_.file(c.name), c.mode);
    EXPECT_TRUE(testing::failedWith(status, Code::readError, c.message)) << c.name;
    EXPECT_EQ(reader, nullptr) << c.name;
  }
}

// A FIFO under a photo's name made every back end wait for a writer when it
// opened the file.
TEST_F(ReaderLimits, AFifoIsRefusedWithoutWaiting) {
  // Each mode opens a named pipe that has no writer. It must fail with `readError` and that back
  // end's own text before the five seconds run out.
  for (const ReaderCase& c : std::vector<ReaderCase>{
           {"photo.nef", ProviderMode::libRaw,
            "RawReaderLibRaw::RawReaderLibRaw(): Could not open raw file: ErrorCode(-100009) "
            "Input/output error"},
           {"photo.dng", ProviderMode::dng,
            "RawReaderDngSdk: Could not read image. error code 100008"},
           {"photo.psd", ProviderMode::imageMagick,
            "RawReaderImageMagick: Could not open file: not a regular file"},
       }) {
    const qor::testing::Fifo fifo(folder_.file(c.name));
    EXPECT_TRUE(fifo.finishesWithin(
        std::chrono::seconds(5),
        [&] {
          auto [status, reader] = makeRawReader(fifo.path(), c.mode);
          EXPECT_TRUE(testing::failedWith(status, Code::readError, c.message)) << c.name;
        }))
        << c.name << " waited";
  }

  // The system reader reports files it cannot read from its operations.
  const qor::testing::Fifo fifo(folder_.file("photo.tif"));
  // The system reader opens the pipe successfully, so the refusal is checked on `readPreview` and
  // `developRaw` instead, each with its own message.
  EXPECT_TRUE(fifo.finishesWithin(std::chrono::seconds(5), [&] {
    auto [status, reader] = makeRawReader(fifo.path(), ProviderMode::system);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_TRUE(testing::failedWith(reader->readPreview(1, 0).first, Code::readError,
                                    "readPreview(): Could not create image source"));
    EXPECT_TRUE(testing::failedWith(reader->developRaw().first, Code::readError,
                                    "RawReaderMac::calculateCropping(): Could not create image "
                                    "source"));
  })) << "the system reader waited";
}

}  // namespace image_limits_test
}  // namespace qor::raw
