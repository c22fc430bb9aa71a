#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ReaderTestSupport.hpp"
#include "TiffStructure.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;
using detail::TiffFormatError;
using detail::TiffStructure;

void _put16(testing::Bytes& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void _put32(testing::Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}
void _entry(testing::Bytes& out, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
            std::uint32_t value) {
  _put16(out, tag);
  _put16(out, type);
  _put32(out, count);
  _put32(out, value);
}

// Little-endian TIFF: a chain of `directories` IFDs of one entry each, `tag`
// (LONG) with `count` values, all pointing at one block of zeros.
testing::Bytes _zeroListsTiff(int directories, std::uint16_t tag, std::uint32_t count) {
  testing::Bytes out = {'I', 'I', 42, 0};
  _put32(out, 8);
  const std::uint32_t ifdSize = 2 + 12 + 4;
  const std::uint32_t zeros = 8 + ifdSize * static_cast<std::uint32_t>(directories);
  for (int i = 0; i < directories; ++i) {
    _put16(out, 1);
    _entry(out, tag, 4, count, zeros);
    _put32(out, i + 1 < directories ? 8 + ifdSize * static_cast<std::uint32_t>(i + 1) : 0);
  }
  out.resize(out.size() + 4ull * count, 0);
  return out;
}

// The number of reads a parse makes must not follow a count written in the
// file: every value is read on its own, and each read from disk costs two
// system calls, so a 4 MB file of long zero lists stalled a reader for minutes.
TEST(MalformedFiles, ValueCountsInTheFileDoNotDecideHowMuchIsRead) {
  constexpr std::uint32_t kMillion = 1u << 20;
  struct Case {
    const char* what;
    testing::Bytes file;
    bool readCropSize;  // also ask for the values of the one entry
  };
  const std::vector<Case> cases = {
      {"sub-IFD lists of zeros in a chain of directories", _zeroListsTiff(16, 0x014A, kMillion),
       false},
      {"a default crop size with a million values", _zeroListsTiff(1, 0xC620, kMillion), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint64_t reads = 0;
    const detail::ByteSource memory = detail::memorySource(c.file.data(), c.file.size());
    const detail::ByteSource counted = [&](std::uint64_t at, std::size_t n, unsigned char* out) {
      ++reads;
      return memory(at, n, out);
    };
    try {
      const auto tiff = TiffStructure::parse(counted);
      ASSERT_TRUE(tiff.has_value());
      if (c.readCropSize) {
        tiff->reals(tiff->ifds().front(), 0xC620);
        tiff->integers(tiff->ifds().front(), 0xC620);
      }
    } catch (const TiffFormatError&) {
      // Refusing the file is as good as reading it quickly.
    }
    EXPECT_LT(reads, 10'000u);
  }
}

// A DNG of a few hundred bytes whose preview claimed 400 MB past its end made
// the reader allocate (and zero) the whole 400 MB before finding out the bytes
// were not there.
TEST(MalformedFiles, PreviewLongerThanTheFileIsRefusedWithoutItsBuffer) {
  testing::Bytes dng = {'I', 'I', 42, 0};
  _put32(dng, 8);
  _put16(dng, 7);
  _entry(dng, 0x00FE, 4, 1, 1);           // NewSubFileType: reduced resolution
  _entry(dng, 0x0100, 4, 1, 64);          // ImageWidth
  _entry(dng, 0x0101, 4, 1, 48);          // ImageLength
  _entry(dng, 0x0103, 3, 1, 7);           // Compression: JPEG
  _entry(dng, 0x0111, 4, 1, 8);           // StripOffsets
  _entry(dng, 0x0117, 4, 1, 400u << 20);  // StripByteCounts
  _entry(dng, 0xC612, 1, 4, 0x00000401);  // DNGVersion 1.4.0.0
  _put32(dng, 0);
  testing::TempFolder folder;
  const std::string path = folder.file("claims-400mb.dng");
  testing::writeFile(path, dng);

  auto reader = testing::makeReader(path, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  auto [status, bytes] = reader->readPreview(0, 0);
  const std::string target = folder.file("preview.jpg");
  const StatusResult extracted = reader->extractPreview(target);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);

  EXPECT_TRUE(testing::failedWith(status, Code::internalError,
                                  "RawReaderDngSdk::readPreview(): Dng Exception: 100009"));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(extracted.code, Code::unspecifiedError);
  // ru_maxrss is in kilobytes: the peak must not have grown by 100 MB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);
}

// A default crop origin near 2^31 made the fit test of the crop overflow, so
// a crop far outside the developed image passed it and the copy read
// gigabytes past LibRaw's buffer. Development now keeps the whole image.
TEST(MalformedFiles, DefaultCropFarOutsideTheImageIsNotCopied) {
  testing::TempFolder folder;
  testing::DngOptions options;
  options.cropOrigin = {2147483647, 2147483647};
  options.cropSize = {128, 96};
  const std::string path = folder.file("far-crop.dng");
  testing::writeFile(path, testing::dngFile(options));

  auto reader = testing::makeReader(path, ProviderMode::dng);
  ASSERT_NE(reader, nullptr);
  auto [status, bytes] = reader->developRaw();
  ASSERT_EQ(status.code, Code::success) << status.message;
  EXPECT_EQ(testing::sizeOf(testing::decode(bytes)), (ImageSize{128, 96}));
}

}  // namespace
}  // namespace qor::raw
