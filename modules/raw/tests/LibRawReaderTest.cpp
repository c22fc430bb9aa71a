#include <algorithm>

#include "ReaderTestSupport.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;
using testing::redQuarter;

// The DNG fixture under a camera extension: LibRaw recognises files by their
// content, so it develops it as a camera raw file.
class LibRawReader : public ::testing::Test {
 protected:
  void SetUp() override { testing::writeTurnedDng(turned_); }

  testing::TempFolder folder_;
  std::string turned_ = folder_.file("turned.nef");
};

// Reading turns the thumbnail (see ReaderBackEndsTest); extraction keeps it
// as stored.
TEST_F(LibRawReader, ExtractedThumbnailKeepsTheStoredOrientation) {
  auto reader = testing::makeReader(turned_, ProviderMode::libRaw);
  ASSERT_NE(reader, nullptr);
  const std::string target = folder_.file("preview.jpg");
  const StatusResult extracted = reader->extractPreview(target);
  ASSERT_EQ(extracted.code, Code::success) << extracted.message;
  const cv::Mat storedPreview =
      cv::imread(target, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  EXPECT_GT(storedPreview.cols, storedPreview.rows);
  EXPECT_EQ(redQuarter(storedPreview), 0);
}

// A thumbnail that could not be read left LibRaw in its unpacked state, so
// asking again got "Out of order call" (code 2) in place of the same answer.
TEST_F(LibRawReader, DamagedThumbnailGivesTheSameAnswerEveryTime) {
  testing::DngOptions options;
  options.jpegPreviews = {{128, 96}};
  testing::Bytes file = testing::dngFile(options);
  const unsigned char start[] = {0xFF, 0xD8, 0xFF};
  const auto jpeg = std::search(file.begin(), file.end(), std::begin(start), std::end(start));
  ASSERT_NE(jpeg, file.end());
  std::fill(jpeg + 2, jpeg + 400, 0);
  const std::string damaged = folder_.file("damaged.nef");
  testing::writeFile(damaged, file);

  auto reader = testing::makeReader(damaged, ProviderMode::libRaw);
  ASSERT_NE(reader, nullptr);
  const StatusResult first = reader->readPreview(0, 0).first;
  ASSERT_EQ(first.code, Code::readError) << first.message;
  EXPECT_TRUE(testing::failedWith(reader->readPreview(0, 0).first, first.code, first.message));
  EXPECT_TRUE(testing::failedWith(reader->extractPreview(folder_.file("x.jpg")), first.code,
                                  "RawReaderLibRaw::extractPreview(): " +
                                      first.message.substr(first.message.find("Could not"))));
}

}  // namespace
}  // namespace qor::raw
