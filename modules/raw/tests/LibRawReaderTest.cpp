#include "ReaderTestSupport.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;
using testing::redQuarter;

// The DNG fixture under a camera extension: LibRaw recognises files by their
// content, so it develops it as a camera raw file.
class LibRawReader : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeTurnedDng(turned_);
  }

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
  const cv::Mat storedPreview = cv::imread(target, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  EXPECT_GT(storedPreview.cols, storedPreview.rows);
  EXPECT_EQ(redQuarter(storedPreview), 0);
}

}  // namespace
}  // namespace qor::raw
