// The face aligners: the detection box on the real landmark model, the
// rectangle aligned on hand-made landmarks, and how the model file is read
// (one copy per process, checked when an aligner is made, read for fits).

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "FaceTestSupport.hpp"
#include "qor/algorithms/face/LandmarkModel.hpp"
#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace face_aligner_test {

using face::LandmarkBasedFaceAligner;

TEST(FaceAlignerTest, DetectionFactorFollowsTheTruncatedAngle) {
  struct FactorCase {
    float angle;
    float factor;
  };
  // clang-format off
  FactorCase const cases[] = {
      {0.0f,   0.5f},        {30.0f,  2.0f / 3.0f}, {44.9f,  2.0f / 3.0f}, {-45.7f, 0.5f},
      {45.0f,  0.5f},        {90.0f,  0.5f},        {-90.5f, 0.5f},        {89.9f,  2.0f / 3.0f},
      {135.0f, 0.5f},        {-1.0f,  2.0f / 3.0f}, {0.9f,   0.5f},
  };
  // clang-format on
  for (FactorCase const& c : cases) {
    EXPECT_EQ(LandmarkBasedFaceAligner::detectionFactor(c.angle), c.factor) << c.angle;
  }
}

// Landmarks of `face` in coordinates of its 1.5-times cut-out.
std::vector<cv::Point2f> _inCutOut(cv::Mat const& image, cv::RotatedRect const& face,
                                   std::vector<cv::Point> const& points, cv::Size& cutOut) {
  auto const [crop, toCrop] = ip::regionOfInterest(image, face, 1.5f);
  cutOut = crop.size();
  std::vector<cv::Point2f> mapped;
  for (cv::Point const& p : points) {
    mapped.push_back(ip::transformPoint<float>(toCrop, cv::Point2f(p)));
  }
  return mapped;
}

float _spread(std::vector<cv::Point2f> const& points) {
  float low = points.front().x;
  float high = low;
  for (cv::Point2f const& p : points) {
    low = std::min(low, p.x);
    high = std::max(high, p.x);
  }
  return high - low;
}

TEST(FaceAlignerTest, OnABlackImageTheShapeFollowsTheDetectionBox) {
  // Without any picture the model's trees all take the same branches: every
  // face gets one shape relative to its detection box (to a pixel), so the
  // box's size and the mapping back to the image show in the landmarks.
  cv::Mat const black(900, 900, CV_8UC3, cv::Scalar::all(0));
  cv::Size2f const size(300, 300);
  cv::Point2f const center(450, 450);
  auto const& aligner = testing::sharedAligner();
  auto const landmarksAt = [&](cv::Point2f c, float angle) {
    return aligner->detectLandmarks(black, {cv::RotatedRect(c, size, angle)}).front();
  };

  std::vector<cv::Point> const upright = landmarksAt(center, 0.0f);
  ASSERT_EQ(upright.size(), 68u);
  cv::Size cutOut;
  float const uprightSpread =
      _spread(_inCutOut(black, cv::RotatedRect(center, size, 0.0f), upright, cutOut));
  ASSERT_GT(uprightSpread, 50.0f);
  for (float const angle : {30.0f, 44.9f, -45.7f}) {
    cv::RotatedRect const face(center, size, angle);
    float const spread = _spread(_inCutOut(black, face, landmarksAt(center, angle), cutOut));
    float const expected = uprightSpread * LandmarkBasedFaceAligner::detectionFactor(angle) / 0.5f;
    EXPECT_NEAR(spread, expected, 3.0f) << angle;
  }

  // Moving the face moves its landmarks.
  std::vector<cv::Point> const moved = landmarksAt(center + cv::Point2f(100, -50), 0.0f);
  for (std::size_t i = 0; i < upright.size(); ++i) {
    EXPECT_NEAR(moved[i].x, upright[i].x + 100, 1) << i;
    EXPECT_NEAR(moved[i].y, upright[i].y - 50, 1) << i;
  }
  // Turning the face by 90 degrees turns them about its centre: the face's
  // width axis then runs down the image, its height axis to the left.
  std::vector<cv::Point> const turned = landmarksAt(center, 90.0f);
  for (std::size_t i = 0; i < upright.size(); ++i) {
    cv::Point2f const offset = cv::Point2f(upright[i]) - center;
    EXPECT_NEAR(turned[i].x, center.x - offset.y, 2) << i;
    EXPECT_NEAR(turned[i].y, center.y + offset.x, 2) << i;
  }
  EXPECT_TRUE(aligner->detectLandmarks(black, {}).empty());
  EXPECT_TRUE(aligner->align(black, {}).empty());
}

TEST(FaceAlignerTest, AlignsOnTheEyeLineAndLiftsTowardTheForehead) {
  cv::Mat const image(500, 500, CV_8UC3, cv::Scalar::all(0));
  cv::RotatedRect const face(cv::Point2f(200, 250), cv::Size2f(200, 200), 0.0f);
  testing::GivenLandmarksAligner const level(testing::uprightLandmarks());
  auto const aligned = level.align(image, {face, face});
  ASSERT_EQ(aligned.size(), 2u);
  auto const& [rect, landmarks] = aligned.front();
  EXPECT_EQ(landmarks, testing::uprightLandmarks());
  // Jaw and eyes span x 100..292 and y 197..350: a box of 193 x 154 about
  // (196.5, 274); centred between the eyes (x 195) and lifted by 154 / 4.
  EXPECT_EQ(rect.angle, 0.0f);
  EXPECT_NEAR(rect.center.x, 195.0f, 1e-4);
  EXPECT_NEAR(rect.center.y, 274.0f - 38.5f, 1e-4);
  EXPECT_NEAR(rect.size.width, 193.0f * 1.1f, 1e-3);
  EXPECT_NEAR(rect.size.height, 154.0f * 1.5f * 1.1f, 1e-3);

  // The same face turned by 45 degrees about (200, 250): the rectangle turns
  // with it.
  cv::Mat_<double> const turn = cv::getRotationMatrix2D(cv::Point2f(200, 250), -45.0, 1.0);
  std::vector<cv::Point> turnedPoints;
  for (cv::Point const& p : testing::uprightLandmarks()) {
    cv::Point2f const q = ip::transformPoint<float>(turn, cv::Point2f(p));
    turnedPoints.emplace_back(cvRound(q.x), cvRound(q.y));
  }
  testing::GivenLandmarksAligner const tilted(turnedPoints);
  cv::RotatedRect const turned = std::get<0>(tilted.align(image, {face}).front());
  cv::Point2f const expectedCenter =
      ip::transformPoint<float>(turn, cv::Point2f(195.0f, 274.0f - 38.5f));
  EXPECT_NEAR(turned.angle, 45.0f, 0.5f);
  EXPECT_NEAR(turned.center.x, expectedCenter.x, 2.0f);
  EXPECT_NEAR(turned.center.y, expectedCenter.y, 2.0f);
  EXPECT_NEAR(turned.size.width, rect.size.width, 3.0f);
  EXPECT_NEAR(turned.size.height, rect.size.height, 3.0f);
}

TEST(FaceAlignerTest, RefusesFacesWithoutBothEyes) {
  // Aligning read the eye points 36 to 47 whatever the number of landmarks,
  // past the end of a shorter list.
  testing::GivenLandmarksAligner const few(std::vector<cv::Point>(47, cv::Point(1, 1)));
  cv::Mat const image(100, 100, CV_8UC3, cv::Scalar::all(0));
  EXPECT_THAT(
      [&] {
        few.align(image, {cv::RotatedRect({50, 50}, {20, 20}, 0)});
      },
      ::testing::ThrowsMessage<std::runtime_error>("RotationalFaceAligner: too few landmarks"));
}

TEST(FaceAlignerTest, OneCopyOfALandmarkModelServesTheProcessUntilItsFileChanges) {
  // Every face plug-in read a copy of its own of the same model file, about
  // a second and a hundred megabytes each at every start of the server.
  namespace fs = std::filesystem;
  std::string const path = testing::landmarkModelPath();
  std::shared_ptr<face::LandmarkModel const> const first = face::sharedLandmarkModel(path);
  EXPECT_EQ(face::sharedLandmarkModel(path), first);

  qor::testing::TempFolder folder;
  fs::path const link = folder.path() / "link.dat";
  fs::create_symlink(fs::absolute(path), link);
  EXPECT_EQ(face::sharedLandmarkModel(link.string()), first) << "the same file by another name";

  fs::path const copy = folder.path() / "copy.dat";
  fs::copy_file(path, copy);
  std::shared_ptr<face::LandmarkModel const> const copied =
      face::sharedLandmarkModel(copy.string());
  EXPECT_NE(copied, first) << "another file";
  fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::hours(1));
  EXPECT_NE(face::sharedLandmarkModel(copy.string()), copied) << "a file replaced on disk";

  EXPECT_THROW(face::sharedLandmarkModel((folder.path() / "missing.dat").string()), std::exception);
}

TEST(FaceAlignerTest, AModelForFitsIsKeptUntilNoFitHasAskedForItForAWhile) {
  // The model is a hundred megabytes that a server analysing photos without
  // faces, or idle, need not hold.
  std::string const path = testing::landmarkModelPath();
  face::releaseIdleLandmarkModels(std::chrono::seconds(0));
  std::weak_ptr<face::LandmarkModel const> const used = face::modelForFit(path);
  EXPECT_EQ(face::modelForFit(path), used.lock()) << "one copy for all fits";
  EXPECT_EQ(face::releaseIdleLandmarkModels(std::chrono::hours(1)), 0u);
  EXPECT_FALSE(used.expired()) << "kept between fits";
  EXPECT_EQ(face::releaseIdleLandmarkModels(std::chrono::seconds(0)), 1u);
  EXPECT_TRUE(used.expired()) << "given back once idle";

  // An aligner reads it only for faces to fit, and does not keep it.
  face::RotationalFaceAligner const aligner(path);
  cv::Mat const photo(64, 64, CV_8UC3, cv::Scalar::all(128));
  EXPECT_TRUE(aligner.detectLandmarks(photo, {}).empty());
  EXPECT_EQ(face::releaseIdleLandmarkModels(std::chrono::seconds(0)), 0u);
  std::vector<std::vector<cv::Point>> const landmarks =
      aligner.detectLandmarks(photo, {cv::RotatedRect({32, 32}, {40, 40}, 0)});
  ASSERT_EQ(landmarks.size(), 1u);
  EXPECT_EQ(landmarks[0].size(), 68u);
  EXPECT_EQ(face::releaseIdleLandmarkModels(std::chrono::seconds(0)), 1u);
}

// The first `bytes` of the landmark model in a file of its own.
std::string _cutModel(std::filesystem::path const& file, std::size_t bytes) {
  std::ifstream in(testing::landmarkModelPath(), std::ios::binary);
  std::string head(bytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(bytes));
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(head.data(), static_cast<std::streamsize>(bytes));
  return file.string();
}

// The text of what constructing an aligner on `path` throws; empty when it
// does not.
std::string _constructionError(std::string const& path) {
  try {
    face::RotationalFaceAligner const aligner(path);
  } catch (std::exception const& error) {
    return error.what();
  }
  return {};
}

TEST(FaceAlignerTest, AModelFileThatDoesNotReadFailsTheAlignersConstruction) {
  // Since the model was read at the first face only, a model file cut short
  // let the server start, and every photo with a face then failed.
  qor::testing::TempFolder folder;
  std::string const cut = _cutModel(folder.path() / "cut.dat", 1 << 20);
  std::string const error = _constructionError(cut);
  EXPECT_THAT(error, ::testing::HasSubstr("'" + cut + "'"));
  EXPECT_THAT(error,
              ::testing::HasSubstr("An error occurred while reading the landmark model file"));
  EXPECT_EQ(_constructionError(cut), error) << "a failed check is not taken as passed";

  std::string const empty = _cutModel(folder.path() / "empty.dat", 0);
  EXPECT_THAT(_constructionError(empty), ::testing::HasSubstr("'" + empty + "'"));
  std::string const missing = (folder.path() / "missing.dat").string();
  EXPECT_THAT(_constructionError(missing), ::testing::HasSubstr(missing));
}

TEST(FaceAlignerTest, EachVersionOfAModelFileIsCheckedOnceAndReadForFitsOnly) {
  // Five plug-ins name the same file and make their aligners one after the
  // other at start: one read checks it for all.
  namespace fs = std::filesystem;
  qor::testing::TempFolder folder;
  fs::path const copy = folder.path() / "copy.dat";
  fs::copy_file(testing::landmarkModelPath(), copy);
  face::releaseIdleLandmarkModels(std::chrono::seconds(0));

  std::size_t const before = face::landmarkModelReads();
  face::RotationalFaceAligner const first(copy.string());
  EXPECT_EQ(face::landmarkModelReads(), before + 1) << "read to check it";
  face::RotationalFaceAligner const second(copy.string());
  EXPECT_EQ(face::landmarkModelReads(), before + 1) << "checked once";
  EXPECT_EQ(face::releaseIdleLandmarkModels(std::chrono::seconds(0)), 0u) << "nothing kept";

  // The checked copy is not kept: the first fit reads the model again.
  cv::Mat const photo(64, 64, CV_8UC3, cv::Scalar::all(128));
  EXPECT_TRUE(second.detectLandmarks(photo, {}).empty());
  EXPECT_EQ(face::landmarkModelReads(), before + 1) << "no face, no read";
  std::vector<std::vector<cv::Point>> const landmarks =
      second.detectLandmarks(photo, {cv::RotatedRect({32, 32}, {40, 40}, 0)});
  ASSERT_EQ(landmarks.size(), 1u);
  EXPECT_EQ(landmarks[0].size(), 68u);
  EXPECT_EQ(face::landmarkModelReads(), before + 2) << "read for the fit";
  EXPECT_EQ(face::releaseIdleLandmarkModels(std::chrono::seconds(0)), 1u);
  face::RotationalFaceAligner const third(copy.string());
  EXPECT_EQ(face::landmarkModelReads(), before + 2) << "read well by the fit";

  // The file replaced on disk by a cut one is checked again.
  _cutModel(copy, 1 << 20);
  fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::hours(1));
  EXPECT_THAT(_constructionError(copy.string()), ::testing::HasSubstr(copy.string()));
}

}  // namespace face_aligner_test
}  // namespace qor::algorithms
