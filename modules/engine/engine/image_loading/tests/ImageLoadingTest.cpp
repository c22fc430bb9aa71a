/*
 * Tests for image_handler::loadResource and computeFileHash, driven through files each test writes
 * into a TempFolder and names by file URI. Photos are built by quadrants, so the four corner
 * colours read back by corners show every turn and mirror, while expectTessivError pins the code
 * and exact text of each failure. The cases cover the orientation a caller gives against the one
 * in the file's EXIF block, a region cut before the turn, the minimum-size check passed as the
 * first number, grayscale output, decoder choice from the URI or carried bytes, JPEG pixels
 * against cv::imread, reuse of the decoding buffer, and read failures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageLoadingTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"

namespace qor::tessiv::engine::image_loading_test {
namespace loading_test {

namespace handler = image_handler;
using algorithms::segmentation::RectangularImageRegion;

// Casts the number straight to ExifOrientation with no range check, so cases can pass 0 and 9 as
// well as the eight EXIF values; the defaults give no caller orientation and colour output.
UnregisteredImage unregistered(std::string const& uri, std::uint32_t orientation = 0,
                               bool grayscale = false) {
  UnregisteredImage image(uri);
  image.setImageProperties(ImageProperties(static_cast<ExifOrientation>(orientation), grayscale));
  return image;
}

// Reads the corners in the same order as Case::corners below, so a whole vector can be compared at
// once.
std::vector<cv::Vec3b> corners(cv::Mat const& image) {
  return {cornerColour(image, 0), cornerColour(image, 1), cornerColour(image, 2),
          cornerColour(image, 3)};
}

// The caller's orientation turns the decoded image the way EXIF defines each
// value; the quadrant colours show where every corner went.
TEST(ImageLoading, CallerOrientationTurnsAsExifDefines) {
  TempFolder folder;
  writeFile(folder.file("q.png"), encode(quadrants(40, 30), ".png"));
  struct Case {
    std::uint32_t orientation;
    int cols;
    int rows;
    std::vector<cv::Vec3b> corners;  // top-left, top-right, bottom-left, bottom-right
  };
  // Each entry is traced on the 40 x 30 quadrants; for 6 the image turns clockwise, so it comes
  // out 30 x 40 and the blue bottom-left quadrant ends up at the top-left. Entries 0 and 9 are
  // expected to leave the image as decoded, like 1.
  std::vector<Case> const cases = {
      {0, 40, 30, {kRed, kGreen, kBlue, kWhite}}, {1, 40, 30, {kRed, kGreen, kBlue, kWhite}},
      {2, 40, 30, {kGreen, kRed, kWhite, kBlue}}, {3, 40, 30, {kWhite, kBlue, kGreen, kRed}},
      {4, 40, 30, {kBlue, kWhite, kRed, kGreen}}, {5, 30, 40, {kRed, kBlue, kGreen, kWhite}},
      {6, 30, 40, {kBlue, kRed, kWhite, kGreen}}, {7, 30, 40, {kWhite, kGreen, kBlue, kRed}},
      {8, 30, 40, {kGreen, kWhite, kRed, kBlue}}, {9, 40, 30, {kRed, kGreen, kBlue, kWhite}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation));
    cv::Mat const image =
        handler::loadResource(unregistered(fileUri(folder, "q.png"), c.orientation), 0, 0, 0);
    EXPECT_EQ(image.cols, c.cols);
    EXPECT_EQ(image.rows, c.rows);
    EXPECT_EQ(corners(image), c.corners);
  }
}

// A 400 x 300 JPEG that says "orientation 6" in its EXIF block comes out
// 300 x 400 and turned clockwise; a caller's orientation replaces the file's;
// registered photos ignore whatever orientation their record carries.
TEST(ImageLoading, FileExifOrientationAppliesUnlessCallerGivesOne) {
  TempFolder folder;
  writeFile(folder.file("exif6.jpg"), withExifOrientation(encode(quadrants(400, 300), ".jpg"), 6));

  // No caller orientation, so the file's 6 applies: 400 x 300 comes out 300 x 400. A minimum of 32
  // passes because both sides exceed it.
  cv::Mat const own = handler::loadResource(unregistered(fileUri(folder, "exif6.jpg")), 32, 32, 32);
  EXPECT_EQ(own.cols, 300);
  EXPECT_EQ(own.rows, 400);
  EXPECT_EQ(corners(own), (std::vector<cv::Vec3b>{kBlue, kRed, kWhite, kGreen}));

  // A caller orientation of 1 replaces the file's 6, so no turn is made.
  cv::Mat const upright =
      handler::loadResource(unregistered(fileUri(folder, "exif6.jpg"), 1), 32, 32, 32);
  EXPECT_EQ(upright.cols, 400);
  EXPECT_EQ(upright.rows, 300);

  // A caller 6 on a file that also says 6 matches the file-only result, so the two are not stacked
  // into a half turn.
  cv::Mat const turnedTwice =
      handler::loadResource(unregistered(fileUri(folder, "exif6.jpg"), 6), 32, 32, 32);
  EXPECT_EQ(corners(turnedTwice), corners(own));

  // The record asks for top-left and grayscale, yet the result is 300 wide with three channels, so
  // the file's EXIF still turns it and the grayscale flag has no effect.
  RegisteredImage registered(fileUri(folder, "exif6.jpg"));
  registered.setImageProperties(ImageProperties(EXIF_ORIENTATION_TOP_LEFT, true));
  cv::Mat const fromRegistered = handler::loadResource(registered, 32, 32, 32);
  EXPECT_EQ(fromRegistered.cols, 300);
  EXPECT_EQ(fromRegistered.channels(), 3);
}

// 31 columns by 500 rows: the shorter side, 31, fails a minimum of 32, while 31 passes, so a side
// equal to the minimum is accepted. The message gives width x height.
TEST(ImageLoading, MinimumDimensionIsCheckedOnTheDecodedImage) {
  TempFolder folder;
  writeFile(folder.file("narrow.png"),
            encode(cv::Mat(500, 31, CV_8UC3, cv::Scalar(9, 9, 9)), ".png"));
  expectTessivError(
      [&] { handler::loadResource(RegisteredImage(fileUri(folder, "narrow.png")), 32, 0, 0); }, 111,
      "ImageHandler: Image is too small (31 x 500). Minimum size is 32.");
  EXPECT_EQ(handler::loadResource(RegisteredImage(fileUri(folder, "narrow.png")), 0, 0, 0).cols,
            31);
  EXPECT_EQ(handler::loadResource(RegisteredImage(fileUri(folder, "narrow.png")), 31, 0, 0).rows,
            500);
}

// The region is cut from the image as decoded, before the caller's turn, and
// the size check applies to the cut.
TEST(ImageLoading, RegionIsCutBeforeTurningAndChecked) {
  // The region is in upper-left form: its corner at (0.5, 0) with half the width and height takes
  // x 20 to 40 and y 0 to 15 of the 40 x 30 photo, the green quadrant, 20 x 15. Orientation 6 then
  // turns it to 15 x 20.
  TempFolder folder;
  writeFile(folder.file("q.png"), encode(quadrants(40, 30), ".png"));
  UnregisteredImage image = unregistered(fileUri(folder, "q.png"), 6);
  image.setImageRegion(std::make_shared<RectangularImageRegion>(
      "Grid", 0, 0, std::make_pair(0.5f, 0.0f), 0.5f, 0.5f));
  cv::Mat const cut = handler::loadResource(image, 0, 0, 0);
  EXPECT_EQ(cut.cols, 15);
  EXPECT_EQ(cut.rows, 20);
  EXPECT_EQ(cut.at<cv::Vec3b>(10, 7), kGreen);
  // The message reports 20 x 15, the size of the cut before the turn, and 15 fails a minimum of
  // 16.
  expectTessivError([&] { handler::loadResource(image, 16, 0, 0); }, 111,
                    "ImageHandler: Image is too small (20 x 15). Minimum size is 16.");
}

TEST(ImageLoading, GrayscaleGivesOneEightBitChannel) {
  TempFolder folder;
  writeFile(folder.file("q.png"), encode(quadrants(40, 30), ".png"));
  cv::Mat const gray =
      handler::loadResource(unregistered(fileUri(folder, "q.png"), 0, true), 0, 0, 0);
  EXPECT_EQ(gray.channels(), 1);
  EXPECT_EQ(gray.depth(), CV_8U);
  // Pixel (29, 39) lies in the white bottom-right quadrant, so its grey value is 255.
  EXPECT_EQ(gray.at<unsigned char>(29, 39), 255);
}

// The URI is trimmed and its extension lower-cased before the decoder is
// chosen; bytes carried by the record are decoded when OpenCV reads the type.
TEST(ImageLoading, UriFormsAndCarriedBytesChooseTheDecoder) {
  TempFolder folder;
  std::vector<unsigned char> const jpeg = encode(quadrants(40, 30), ".jpg");
  writeFile(folder.file("UPPER.JPG"), jpeg);
  // The URI has whitespace and line breaks on both sides and an upper-case extension, and still
  // goes to the JPEG decoder.
  EXPECT_EQ(handler::loadResource(RegisteredImage(" \n" + fileUri(folder, "UPPER.JPG") + " \r\n"),
                                  0, 0, 0)
                .cols,
            40);

  // The path does not exist; the record's bytes are decoded instead of a file.
  UnregisteredImage carried("file:///nowhere/photo.jpg");
  carried.addImageData(jpeg);
  EXPECT_EQ(handler::loadResource(carried, 0, 0, 0).rows, 30);

  // The .nef extension chooses the raw module, which refuses carried bytes with code 116 even
  // though they are a valid JPEG.
  UnregisteredImage raw("file:///nowhere/photo.nef");
  raw.addImageData(jpeg);
  expectTessivError(
      [&] { handler::loadResource(raw, 0, 0, 0); }, 116,
      "ImageHandler: Could not decode image from image data with Raw-Module. Image data "
      "is supported for OpenCV formats only: file:///nowhere/photo.nef");
}

// JPEG photos are decoded by libjpeg-turbo into a buffer each thread keeps,
// OpenCV only for what that path leaves to it: either way every pixel must
// be the one cv::imread gives, with and without the file's orientation.
TEST(ImageLoading, JpegPixelsAreThoseOfImread) {
  TempFolder folder;
  struct Case {
    std::string name;
    std::vector<unsigned char> bytes;
  };
  // Blurred noise at 6000 x 4000 gives a 24-megapixel photo for the large-image path.
  cv::Mat photo(4000, 6000, CV_8UC3);
  cv::randn(photo, cv::Scalar::all(128), cv::Scalar::all(40));
  cv::GaussianBlur(photo, photo, cv::Size(0, 0), 3.0);
  cv::Mat small(13, 17, CV_8UC3);
  cv::randu(small, cv::Scalar::all(0), cv::Scalar::all(256));
  cv::Mat grey(30, 40, CV_8UC1);
  cv::randu(grey, cv::Scalar::all(0), cv::Scalar::all(256));
  std::vector<unsigned char> const quarters = encode(quadrants(400, 300), ".jpg");
  std::vector<unsigned char> truncated = encode(small, ".jpg");
  // Keeps two thirds of the bytes; the case still requires imread to return an image, checked by
  // the assertion on expected below.
  truncated.resize(truncated.size() * 2 / 3);
  std::vector<Case> cases = {
      {"24 megapixels", encode(photo, ".jpg")},
      {"odd size", encode(small, ".jpg")},
      {"one pixel", encode(small(cv::Rect(0, 0, 1, 1)).clone(), ".jpg")},
      {"progressive",
       [&] {
         std::vector<unsigned char> bytes;
         cv::imencode(".jpg", small, bytes, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
         return bytes;
       }()},
      {"quality 100, restart markers",
       [&] {
         std::vector<unsigned char> bytes;
         cv::imencode(".jpg", small, bytes,
                      {cv::IMWRITE_JPEG_QUALITY, 100, cv::IMWRITE_JPEG_RST_INTERVAL, 2});
         return bytes;
       }()},
      {"grey", encode(grey, ".jpg")},
      {"orientation 1 in EXIF", withExifOrientation(quarters, 1)},
      {"orientation 6 in EXIF", withExifOrientation(quarters, 6)},
      {"orientation 9 in EXIF", withExifOrientation(quarters, 9)},
      {"two EXIF blocks", withExifOrientation(withExifOrientation(quarters, 1), 6)},
      {"truncated", truncated},
  };
  namespace fs = std::filesystem;
  std::size_t realPhotos = 0;
  // Extra photos come from this folder when it exists; the expectation below fails the test when
  // none were found.
  fs::path const examples = "/usr/share/doc/opencv-doc/examples/data";
  if (fs::is_directory(examples)) {
    for (auto const& entry : fs::directory_iterator(examples)) {
      if (entry.path().extension() != ".jpg") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      cases.push_back({entry.path().filename().string(),
                       std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {})});
      ++realPhotos;
    }
  }
  EXPECT_GT(realPhotos, 0u) << "Debian's opencv-doc provides the real photos";
  int index = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const name = "photo" + std::to_string(index++) + ".jpg";
    writeFile(folder.file(name), c.bytes);
    // Orientation 0 lets the file's EXIF apply, matching imread's default; 1 suppresses it,
    // matching IMREAD_IGNORE_ORIENTATION.
    for (std::uint32_t orientation : {0u, 1u}) {
      int const flags =
          orientation == 0 ? cv::IMREAD_COLOR : cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION;
      cv::Mat const expected = cv::imread(folder.file(name), flags);
      ASSERT_FALSE(expected.empty());
      cv::Mat const got =
          handler::loadResource(unregistered(fileUri(folder, name), orientation), 0, 0, 0);
      ASSERT_EQ(got.size(), expected.size()) << "orientation " << orientation;
      ASSERT_EQ(got.type(), expected.type());
      // An infinity norm of zero means every channel of every pixel is equal, not just close.
      EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0) << "orientation " << orientation;
    }
  }
}

// The decoding buffer a thread reuses was once handed out again while the
// previous photo was still held: the next decode must never overwrite a
// photo its caller still holds.
TEST(ImageLoading, HeldPhotosAreNeverOverwrittenByTheNextDecode) {
  // Two photos of the same size and type, so the second could be decoded into the first one's
  // buffer.
  TempFolder folder;
  writeFile(folder.file("a.jpg"),
            encode(cv::Mat(300, 400, CV_8UC3, cv::Scalar(10, 20, 30)), ".jpg"));
  writeFile(folder.file("b.jpg"),
            encode(cv::Mat(300, 400, CV_8UC3, cv::Scalar(200, 100, 50)), ".jpg"));
  cv::Mat const a = handler::loadResource(RegisteredImage(fileUri(folder, "a.jpg")), 0, 0, 0);
  // A deep copy, unaffected if a's buffer were written again.
  cv::Mat const aBefore = a.clone();
  for (int round = 0; round < 3; ++round) {
    cv::Mat const b = handler::loadResource(RegisteredImage(fileUri(folder, "b.jpg")), 0, 0, 0);
    // Distinct data pointers show b was not placed in the memory a still holds.
    EXPECT_NE(a.data, b.data);
    EXPECT_EQ(cv::norm(a, aBefore, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(b, cv::imread(folder.file("b.jpg")), cv::NORM_INF), 0.0);
  }
}

TEST(ImageLoading, FailuresCarryTheirCodeAndText) {
  TempFolder folder;
  writeFile(folder.file("garbage.jpg"), "not a jpeg");
  std::string const missing = folder.file("missing.jpg");

  // Both image kinds report a missing file with code 103 and the plain path, not the URI.
  expectTessivError(
      [&] { handler::loadResource(RegisteredImage(independent::pathToFileUri(missing)), 0, 0, 0); },
      103, "ImageHandler: Could not open image file: " + missing);
  expectTessivError(
      [&] { handler::loadResource(unregistered(independent::pathToFileUri(missing)), 0, 0, 0); },
      103, "ImageHandler: Could not open image file: " + missing);
  expectTessivError(
      [&] { handler::loadResource(RegisteredImage(fileUri(folder, "garbage.jpg")), 0, 0, 0); }, 110,
      "ImageHandler: Could not decode image (opencv): type .jpg");
  // A record built from a number rather than a URI is refused with code 100.
  expectTessivError([&] { handler::loadResource(RegisteredImage(42ull), 0, 0, 0); }, 100,
                    "ImageHandler: RegisteredImage must contain a file URI");
  // A plain ImageBase is neither kind the handler loads, and gets code 116.
  expectTessivError(
      [&] { handler::loadResource(ImageBase(fileUri(folder, "garbage.jpg")), 0, 0, 0); }, 116,
      "ImageHandler: loadResource not implemented for this type!");
  // A path not in URI form raises std::invalid_argument rather than an engine exception.
  EXPECT_THROW(handler::loadResource(RegisteredImage("/not/a/uri.jpg"), 0, 0, 0),
               std::invalid_argument);
}

// Compares hex digests of the file bytes; an empty file still hashes, and an unregistered URI with
// a leading space is trimmed first.
TEST(ImageLoading, FileHashIsTheMd5OfTheFileContents) {
  TempFolder folder;
  writeFile(folder.file("empty.jpg"), "");
  writeFile(folder.file("abc.jpg"), "abc");
  EXPECT_EQ(handler::computeFileHash(RegisteredImage(fileUri(folder, "empty.jpg"))),
            "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(handler::computeFileHash(UnregisteredImage(" " + fileUri(folder, "abc.jpg"))),
            "900150983cd24fb0d6963f7d28e17f72");
  // Hashing needs a file URI, like loading, and fails with the same code 100 and text.
  expectTessivError([&] { handler::computeFileHash(RegisteredImage(7ull)); }, 100,
                    "ImageHandler: RegisteredImage must contain a file URI");
  expectTessivError([&] { handler::computeFileHash(RegisteredImage(fileUri(folder, "none.jpg"))); },
                    103, "ImageHandler: Could not open image file: " + folder.file("none.jpg"));
}

// A file URI naming a folder opened fine, and the folder's reported length
// (2^63 - 1 on ext4) became the size of the buffer: the load failed with an
// allocation error (110, or std::bad_alloc out of the digest) instead of
// saying the image cannot be read.
TEST(ImageLoading, FolderInPlaceOfAFileCannotBeRead) {
  // A directory named like a JPEG opens but cannot be read; loading either kind and hashing all
  // give code 103 with "Could not read", a different text from the "Could not open" of a missing
  // file.
  TempFolder folder;
  std::string const path = folder.file("folder.jpg");
  std::filesystem::create_directory(path);
  std::string const uri = independent::pathToFileUri(path);
  std::string const text = "ImageHandler: Could not read image: " + path;
  expectTessivError([&] { handler::loadResource(RegisteredImage(uri), 0, 0, 0); }, 103, text);
  expectTessivError([&] { handler::loadResource(unregistered(uri), 0, 0, 0); }, 103, text);
  expectTessivError([&] { handler::computeFileHash(RegisteredImage(uri)); }, 103, text);
}

}  // namespace loading_test
}  // namespace qor::tessiv::engine::image_loading_test
