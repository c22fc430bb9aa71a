// The trained networks through the built server: search-backend started as
// scripts/run.sh starts it, spoken to over HTTP, on photos of Debian's
// opencv-doc and on edited copies this test makes of them. It needs bin/data
// to serve the converted networks (QOR_REAL_NETWORKS) and is skipped when the
// build serves the placeholders.
//
// The photos: a portrait (person A) with four edited copies and four
// close-ups of its face (cut, cut closer, turned, the chin at the lower
// edge), the Mona Lisa (person B) with a mirrored copy, a footballer
// (person C), two photos without faces (baboon, fruits), a double-decker
// bus and the middle of a close-up from dlib's examples (person D).

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EndToEndClient.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/RawDb.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::lrplugin::testing {
namespace {

using namespace std::chrono_literals;

fs::path const kDocPhotos = "/usr/share/doc/opencv-doc/opencv4/html";
fs::path const kSamplePhotos = "/usr/share/doc/opencv-doc/examples/data";
fs::path const kDlibFaces = "/usr/share/doc/libdlib19.1/examples/faces";

enum Role : std::int32_t {
  PORTRAIT = 201,
  PORTRAIT_TURNED = 202,
  PORTRAIT_DARKER = 203,
  PORTRAIT_MIRRORED = 204,
  PORTRAIT_SMALLER = 205,
  MONA_LISA = 206,
  MONA_LISA_MIRRORED = 207,
  FOOTBALLER = 208,
  BABOON = 209,
  FRUITS = 210,
  BUS = 211,
  CLOSE_UP = 212,
  CLOSE_UP_CUT = 213,
  CLOSE_UP_TURNED = 214,
  CLOSE_UP_CHIN_AT_EDGE = 215,
  ACTOR_CROPPED = 216,
};

// A photo of the library: its person ("" for none), where its face lies and
// where its chin is (when known), as fractions of the photo's width and
// height, and the face's height from eye line to chin, as a fraction of the
// photo's height.
struct LibraryPhoto {
  Photo photo;
  std::string person;
  cv::Rect2f face;
  std::optional<cv::Point2f> chin;
  float faceHeight = 0;
};

// How an edited copy is made from its source.
enum class Edit {
  NONE,
  TURNED,
  DARKER,
  MIRRORED,
  SMALLER,
  CLOSE_UP,
  CLOSE_UP_CUT,
  CLOSE_UP_TURNED,
  CLOSE_UP_CHIN_AT_EDGE,
  MIDDLE_91
};

// Where a close-up's square is cut from its source: its side and how far
// its centre lies below the face's middle, in face heights (eye line to
// chin), and the turn of the source before the cut.
struct CloseUpCut {
  float side;
  float lower;
  double angle;
};

CloseUpCut _closeUpCut(Edit edit) {
  switch (edit) {
    case Edit::CLOSE_UP_CUT:
      return {1.6f, 0.0f, 0.0};
    case Edit::CLOSE_UP_TURNED:
      return {2.0f, 0.0f, 5.0};
    case Edit::CLOSE_UP_CHIN_AT_EDGE:
      return {1.7f, -0.3f, 0.0};
    default:
      return {2.0f, 0.0f, 0.0};
  }
}

// The pixel size of the close-ups: large enough for every face plug-in.
constexpr int kCloseUpSide = 800;

// A close-up of the face whose eye line and chin lie at `eyes` (row) and
// `chin` (pixels) in `image`: a square cut about the face, enlarged to
// kCloseUpSide, and the affine map from `image` into it.
cv::Mat _closeUp(cv::Mat const& image, Edit edit, cv::Point2f chin, float eyes, cv::Mat& map) {
  CloseUpCut const cut = _closeUpCut(edit);
  float const face = chin.y - eyes;
  cv::Point2f const middle(chin.x, (chin.y + eyes) / 2);
  cv::Mat const turn = cv::getRotationMatrix2D(middle, cut.angle, 1.0);
  cv::Mat turned;
  cv::warpAffine(image, turned, turn, image.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  int const side = static_cast<int>(std::lround(cut.side * face));
  cv::Rect const window(static_cast<int>(middle.x) - side / 2,
                        static_cast<int>(middle.y + cut.lower * face) - side / 2, side, side);
  cv::Mat out;
  cv::resize(turned(window), out, cv::Size(kCloseUpSide, kCloseUpSide), 0, 0, cv::INTER_CUBIC);
  double const scale = static_cast<double>(kCloseUpSide) / side;
  cv::Mat_<double> const place =
      (cv::Mat_<double>(2, 3) << scale, 0, -window.x * scale, 0, scale, -window.y * scale);
  map = place * (cv::Mat_<double>(3, 3) << turn.at<double>(0, 0), turn.at<double>(0, 1),
                 turn.at<double>(0, 2), turn.at<double>(1, 0), turn.at<double>(1, 1),
                 turn.at<double>(1, 2), 0, 0, 1);
  return out;
}

// The copy of `image` with `edit`, and where a point (fractions) of the
// source lands in it: the face box and the chin (when known) are moved
// with the photo. `eyes` is the source's eye line (a fraction of its
// height), which places the close-ups.
cv::Mat _edited(cv::Mat const& image, Edit edit, cv::Rect2f& face, std::optional<cv::Point2f>& chin,
                float eyes) {
  cv::Mat out;
  switch (edit) {
    case Edit::CLOSE_UP:
    case Edit::CLOSE_UP_CUT:
    case Edit::CLOSE_UP_TURNED:
    case Edit::CLOSE_UP_CHIN_AT_EDGE: {
      cv::Point2f const size(static_cast<float>(image.cols), static_cast<float>(image.rows));
      cv::Mat map;
      out = _closeUp(image, edit, {chin->x * size.x, chin->y * size.y}, eyes * size.y, map);
      std::vector<cv::Point2f> points = {
          {face.x * size.x, face.y * size.y},
          {(face.x + face.width) * size.x, (face.y + face.height) * size.y},
          {chin->x * size.x, chin->y * size.y}};
      cv::transform(points, points, map);
      float const side = static_cast<float>(kCloseUpSide);
      // The face box, made upright again, clipped to the photo.
      cv::Rect2f const box(
          std::min(points[0].x, points[1].x) / side, std::min(points[0].y, points[1].y) / side,
          std::abs(points[1].x - points[0].x) / side, std::abs(points[1].y - points[0].y) / side);
      face = box & cv::Rect2f(0, 0, 1, 1);
      chin = points[2] / side;
      return out;
    }
    case Edit::NONE:
      return image.clone();
    case Edit::TURNED: {
      // Turned by 5 degrees about the centre, then 8 % cut from every side.
      cv::Point2f const centre(image.cols / 2.0f, image.rows / 2.0f);
      cv::Mat const turn = cv::getRotationMatrix2D(centre, 5.0, 1.0);
      cv::Mat turned;
      cv::warpAffine(image, turned, turn, image.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
      cv::Rect const kept(image.cols * 8 / 100, image.rows * 8 / 100, image.cols * 84 / 100,
                          image.rows * 84 / 100);
      out = turned(kept).clone();
      std::vector<cv::Point2f> corners = {
          {face.x * image.cols, face.y * image.rows},
          {(face.x + face.width) * image.cols, (face.y + face.height) * image.rows}};
      cv::transform(corners, corners, turn);
      face = cv::Rect2f((corners[0].x - kept.x) / kept.width, (corners[0].y - kept.y) / kept.height,
                        (corners[1].x - corners[0].x) / kept.width,
                        (corners[1].y - corners[0].y) / kept.height);
      if (chin) {
        std::vector<cv::Point2f> point = {{chin->x * image.cols, chin->y * image.rows}};
        cv::transform(point, point, turn);
        chin = cv::Point2f((point[0].x - kept.x) / kept.width, (point[0].y - kept.y) / kept.height);
      }
      return out;
    }
    case Edit::DARKER:
      image.convertTo(out, -1, 0.6, 0.0);
      return out;
    case Edit::MIRRORED:
      cv::flip(image, out, 1);
      face.x = 1.0f - face.x - face.width;
      if (chin) chin->x = 1.0f - chin->x;
      return out;
    case Edit::SMALLER:
      cv::resize(image, out, cv::Size(), 0.6, 0.6, cv::INTER_AREA);
      return out;
    case Edit::MIDDLE_91: {
      // The middle 91 % (the face box is given in the copy).
      int const width = static_cast<int>(std::lround(0.91 * image.cols));
      int const height = static_cast<int>(std::lround(0.91 * image.rows));
      return image(cv::Rect((image.cols - width) / 2, (image.rows - height) / 2, width, height))
          .clone();
    }
  }
  return out;
}

std::vector<LibraryPhoto> _makeLibrary(fs::path const& folder) {
  fs::create_directories(folder);
  struct Source {
    Role id;
    fs::path path;
    Edit edit;
    std::string person;
    cv::Rect2f face;  // in the source photo
  };
  // The face boxes were drawn by eye on the photos, generously; so were
  // the portrait's chin and eye line.
  cv::Rect2f const portraitFace(0.32f, 0.10f, 0.34f, 0.42f);
  cv::Rect2f const monaLisaFace(0.38f, 0.10f, 0.26f, 0.24f);
  cv::Point2f const portraitChin(0.48f, 0.665f);
  float const portraitEyes = 0.39f;
  // clang-format off
  std::vector<Source> const sources = {
    {PORTRAIT,              kDocPhotos / "227943776_1.jpg",          Edit::NONE,                  "A", portraitFace},
    {PORTRAIT_TURNED,       kDocPhotos / "227943776_1.jpg",          Edit::TURNED,                "A", portraitFace},
    {PORTRAIT_DARKER,       kDocPhotos / "227943776_1.jpg",          Edit::DARKER,                "A", portraitFace},
    {PORTRAIT_MIRRORED,     kDocPhotos / "227943776_1.jpg",          Edit::MIRRORED,              "A", portraitFace},
    {PORTRAIT_SMALLER,      kDocPhotos / "227943776_1.jpg",          Edit::SMALLER,               "A", portraitFace},
    {CLOSE_UP,              kDocPhotos / "227943776_1.jpg",          Edit::CLOSE_UP,              "A", portraitFace},
    {CLOSE_UP_CUT,          kDocPhotos / "227943776_1.jpg",          Edit::CLOSE_UP_CUT,          "A", portraitFace},
    {CLOSE_UP_TURNED,       kDocPhotos / "227943776_1.jpg",          Edit::CLOSE_UP_TURNED,       "A", portraitFace},
    {CLOSE_UP_CHIN_AT_EDGE, kDocPhotos / "227943776_1.jpg",          Edit::CLOSE_UP_CHIN_AT_EDGE, "A", portraitFace},
    {MONA_LISA,          kDocPhotos / "julia_facedetect_sample.jpg", Edit::NONE,     "B", monaLisaFace},
    {MONA_LISA_MIRRORED, kDocPhotos / "julia_facedetect_sample.jpg", Edit::MIRRORED, "B", monaLisaFace},
    {FOOTBALLER,         kSamplePhotos / "messi5.jpg",               Edit::NONE,     "C", {0.38f, 0.18f, 0.14f, 0.24f}},
    {BABOON,             kSamplePhotos / "baboon.jpg",               Edit::NONE,     "",  {}},
    {FRUITS,             kSamplePhotos / "fruits.jpg",               Edit::NONE,     "",  {}},
    {BUS,                kDocPhotos / "pexels_double_decker_bus.jpg", Edit::NONE,    "",  {}},
    {ACTOR_CROPPED,      kDlibFaces / "Tom_Cruise_avp_2014_4.jpg",   Edit::MIDDLE_91, "D", {0.15f, 0.25f, 0.7f, 0.65f}},
  };
  // clang-format on
  std::vector<LibraryPhoto> photos;
  std::uint32_t time = 1700000000;
  for (Source const& source : sources) {
    cv::Mat const image = cv::imread(source.path.string(), cv::IMREAD_COLOR);
    if (image.empty()) throw std::runtime_error("cannot read " + source.path.string());
    cv::Rect2f face = source.face;
    bool const portrait = source.path.filename() == "227943776_1.jpg";
    std::optional<cv::Point2f> chin;
    if (portrait) chin = portraitChin;
    cv::Mat const copy = _edited(image, source.edit, face, chin, portraitEyes);
    fs::path const path = folder / ("photo " + std::to_string(source.id) + ".jpg");
    // The crop at the quality at which the face detector drew a second box
    // about part of the face, and the two became two faces.
    int quality = source.edit == Edit::DARKER ? 30 : 92;
    if (source.edit == Edit::MIDDLE_91) quality = 75;
    qor::testing::writeFile(path, encodePicture(copy, ".jpg", quality));
    // Turning and cutting keep the face's height in pixels; scaling it
    // keeps its share of the photo.
    float faceHeight = 0;
    if (portrait) {
      faceHeight = (portraitChin.y - portraitEyes) * image.rows / copy.rows;
      if (source.edit == Edit::SMALLER) faceHeight = portraitChin.y - portraitEyes;
      if (source.edit >= Edit::CLOSE_UP) {
        faceHeight = 1.0f / _closeUpCut(source.edit).side;
      }
    }
    photos.push_back({{source.id, path, time += 3600}, source.person, face, chin, faceHeight});
  }
  return photos;
}

// A face region as the server lists it: centre, width and height as
// fractions of the photo's, and angle in degrees.
struct FaceRegion {
  cv::Point2f centre;
  cv::Size2f size;
  float angle = 0;

  // Its corners as fractions of a photo of `photo` pixels (the region is
  // turned in pixels, not in fractions).
  std::array<cv::Point2f, 4> corners(cv::Size photo) const {
    cv::Point2f const scale(static_cast<float>(photo.width), static_cast<float>(photo.height));
    std::array<cv::Point2f, 4> points;
    cv::RotatedRect({centre.x * scale.x, centre.y * scale.y},
                    {size.width * scale.x, size.height * scale.y}, angle)
        .points(points.data());
    for (cv::Point2f& p : points) p = {p.x / scale.x, p.y / scale.y};
    return points;
  }
};

// A photo's face regions (type 24).
std::vector<FaceRegion> _faceRegions(Server const& server, std::int32_t id) {
  Answer const answer = server.ask(Request(24).i32(id).flag(false).u32(0).raw({0, 0, 0, 0}));
  EXPECT_TRUE(isResponse(answer, 14)) << id;
  Payload payload(answer);
  std::vector<FaceRegion> regions(payload.count(29));
  for (FaceRegion& region : regions) {
    payload.u32();
    region.centre.x = payload.f32();
    region.centre.y = payload.f32();
    region.size.width = payload.f32();
    region.size.height = payload.f32();
    region.angle = payload.f32();
    payload.u8();
    payload.f32();
  }
  EXPECT_TRUE(payload.whole()) << id;
  return regions;
}

// The face identity descriptors of every photo, by custom id, read from the
// engine's database.
std::map<std::int32_t, std::vector<std::vector<float>>> _descriptors(fs::path const& database) {
  qor::testing::RawDb raw(database.string());
  std::string const table = raw.value(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE "
      "'%FaceIdentityExtractor%' AND sql LIKE '%feature_data%'");
  std::map<std::int32_t, std::vector<std::vector<float>>> descriptors;
  for (std::string const& row : raw.rows("SELECT i.custom_id, hex(d.feature_data) FROM \"" + table +
                                         "\" d JOIN images i ON i.id = d.image_id")) {
    std::size_t const bar = row.find('|');
    std::string const hex = row.substr(bar + 1);
    std::vector<float> values(hex.size() / 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::uint32_t bits = 0;
      for (int b = 0; b < 4; ++b) {
        bits |= static_cast<std::uint32_t>(std::stoul(hex.substr(i * 8 + b * 2, 2), nullptr, 16))
                << (8 * b);
      }
      std::memcpy(&values[i], &bits, sizeof(float));
    }
    descriptors[std::stoi(row.substr(0, bar))].push_back(values);
  }
  return descriptors;
}

float _squaredDistance(std::vector<float> const& a, std::vector<float> const& b) {
  float sum = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

// One server analyses the library once; each check reads what it stored.
class RealNetworksEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QOR_REAL_NETWORKS_SERVED) GTEST_SKIP() << "bin/data serves the placeholder networks";
    library_ = _makeLibrary(folder_.path() / "photos");
    // A compiled-model cache of its own: the server compiles every network
    // on its first start, as on a fresh machine, and the user's cache is
    // left alone.
    server_ = std::make_unique<Server>(
        folder_.path() / "data", freePort(), folder_.path() / "server",
        std::vector<std::string>{"XDG_CACHE_HOME=" + (folder_.path() / "cache").string()});
    ASSERT_TRUE(server_->awaitReady(180s)) << server_->process().err() << server_->log();
    std::vector<Photo> photos;
    for (LibraryPhoto const& entry : library_) photos.push_back(entry.photo);
    ASSERT_TRUE(isResponse(server_->ask(registration(photos)), 12));
    std::vector<AnalysisResult> results;
    ASSERT_TRUE(awaitResults(*server_, photos.size(), results, 600s)) << server_->log();
    // Every photo is analysed by every plug-in: a plug-in that failed on a
    // photo would leave tags out without failing the photo.
    bool failed = false;
    for (AnalysisResult const& result : results) {
      EXPECT_EQ(result.errorCode, 0) << result.id;
      EXPECT_FALSE(result.partially) << result.id << " was analysed in part";
      failed = failed || result.errorCode != 0 || result.partially;
    }
    if (failed) std::cout << server_->log() << std::endl;
  }

  // The checks, each on what the one analysis stored.
 public:
  void findsFacesOnTheFacesAndNowhereElse();
  void framesFacesToTheChinWithinThePhoto();
  void putsEachFaceCloserToItsOwnCopiesThanToAnyoneElse();
  void describesCloseUpsAsTheirPortrait();
  void searchesSimilarFacesSamePersonFirst();
  void cullsOnePersonsPhotosIntoOnePersonCluster();
  void tagsWhatThePhotosShow();

 protected:
  Ids photosOf(std::string const& person) const {
    Ids ids;
    for (LibraryPhoto const& entry : library_) {
      if (entry.person == person) ids.push_back(entry.photo.id);
    }
    return ids;
  }

  qor::testing::TempFolder folder_{"real-networks"};
  std::vector<LibraryPhoto> library_;
  std::unique_ptr<Server> server_;
};

void RealNetworksEndToEndTest::findsFacesOnTheFacesAndNowhereElse() {
  for (LibraryPhoto const& entry : library_) {
    if (entry.photo.id == BUS) continue;
    std::vector<FaceRegion> const regions = _faceRegions(*server_, entry.photo.id);
    if (entry.person.empty()) {
      EXPECT_TRUE(regions.empty()) << entry.photo.id << " has " << regions.size() << " faces";
      continue;
    }
    ASSERT_EQ(regions.size(), 1u) << entry.photo.id;
    EXPECT_TRUE(entry.face.contains(regions[0].centre))
        << entry.photo.id << ": the face region's centre " << regions[0].centre << " is not in "
        << entry.face;
  }
}

void RealNetworksEndToEndTest::framesFacesToTheChinWithinThePhoto() {
  // Close-ups got face regions running well below the chin and out of the
  // photo.
  for (LibraryPhoto const& entry : library_) {
    cv::Size const photo = cv::imread(entry.photo.path.string(), cv::IMREAD_COLOR).size();
    for (FaceRegion const& region : _faceRegions(*server_, entry.photo.id)) {
      float lowest = 0;
      for (cv::Point2f const& corner : region.corners(photo)) {
        EXPECT_GE(corner.x, -1e-4f) << entry.photo.id << " " << corner;
        EXPECT_LE(corner.x, 1 + 1e-4f) << entry.photo.id << " " << corner;
        EXPECT_GE(corner.y, -1e-4f) << entry.photo.id << " " << corner;
        EXPECT_LE(corner.y, 1 + 1e-4f) << entry.photo.id << " " << corner;
        lowest = std::max(lowest, corner.y);
      }
      if (!entry.chin) continue;
      std::cout << "face region of " << entry.photo.id << ": lowest corner at " << lowest
                << ", chin at " << entry.chin->y << std::endl;
      // A little below the chin (further at the lower corner of a turned
      // face), or at the photo's edge.
      EXPECT_GT(lowest, entry.chin->y - 0.05f * entry.faceHeight) << entry.photo.id;
      EXPECT_LT(lowest, entry.chin->y + 0.25f * entry.faceHeight) << entry.photo.id;
    }
  }
}

void RealNetworksEndToEndTest::putsEachFaceCloserToItsOwnCopiesThanToAnyoneElse() {
  auto const descriptors = _descriptors(server_->data() / "backend.db");
  std::map<std::int32_t, std::string> personOf;
  for (LibraryPhoto const& entry : library_) {
    if (entry.person.empty()) continue;
    personOf[entry.photo.id] = entry.person;
    ASSERT_EQ(descriptors.count(entry.photo.id), 1u) << entry.photo.id << " has no descriptor";
    ASSERT_EQ(descriptors.at(entry.photo.id).size(), 1u) << entry.photo.id;
    ASSERT_EQ(descriptors.at(entry.photo.id).front().size(), 128u) << entry.photo.id;
  }
  float sameMost = 0;
  float otherLeast = 1e9f;
  for (auto const& [a, personA] : personOf) {
    float farthestOwn = 0;
    float nearestOther = 1e9f;
    for (auto const& [b, personB] : personOf) {
      if (a == b) continue;
      float const distance = _squaredDistance(descriptors.at(a).front(), descriptors.at(b).front());
      std::cout << "squared distance " << a << " ~ " << b << " (" << personA << ", " << personB
                << "): " << std::fixed << std::setprecision(4) << distance << std::endl;
      if (personA == personB) {
        farthestOwn = std::max(farthestOwn, distance);
      } else {
        nearestOther = std::min(nearestOther, distance);
      }
    }
    if (farthestOwn > 0) {
      EXPECT_LT(farthestOwn, nearestOther) << a;
    }
    sameMost = std::max(sameMost, farthestOwn);
    otherLeast = std::min(otherLeast, nearestOther);
  }
  std::cout << "same person at most " << sameMost << ", different people at least " << otherLeast
            << std::endl;
}

void RealNetworksEndToEndTest::describesCloseUpsAsTheirPortrait() {
  // The close-ups' descriptors lay at squared distances of 0.08 to 0.22 from
  // the portrait's, where its re-encoded, turned, mirrored and smaller copies
  // lie at 0.01 to 0.06 (and other people from 0.46): their faces were cut
  // without the forehead or chin margin that the photo's edge had cut off
  // their regions.
  auto const descriptors = _descriptors(server_->data() / "backend.db");
  ASSERT_EQ(descriptors.count(PORTRAIT), 1u);
  for (Role const closeUp : {CLOSE_UP, CLOSE_UP_CUT, CLOSE_UP_TURNED, CLOSE_UP_CHIN_AT_EDGE}) {
    ASSERT_EQ(descriptors.count(closeUp), 1u) << closeUp;
    EXPECT_LT(_squaredDistance(descriptors.at(PORTRAIT).front(), descriptors.at(closeUp).front()),
              0.1f)
        << closeUp;
  }
}

void RealNetworksEndToEndTest::searchesSimilarFacesSamePersonFirst() {
  Request faces(23);
  faces.u32(20).texts({}).texts({}).u8(1).texts({}).f32(-1.f).ids({PORTRAIT});
  faces.u32(0).u8(1).ids({});
  Answer const answer = server_->ask(faces);
  ASSERT_TRUE(isResponse(answer, 13));
  Payload payload(answer);
  std::uint32_t const pairs = payload.count(8);
  for (std::uint32_t i = 0; i < pairs; ++i) payload.u32(), payload.u32();
  std::vector<Ids> const groups = readGroups(payload);
  ASSERT_TRUE(payload.whole());
  ASSERT_EQ(groups.size(), 1u);
  Ids found = groups.front();
  found.erase(std::remove(found.begin(), found.end(), PORTRAIT), found.end());
  // The portrait's copies and close-ups, before anyone else.
  Ids copies = photosOf("A");
  copies.erase(std::remove(copies.begin(), copies.end(), PORTRAIT), copies.end());
  ASSERT_GE(found.size(), copies.size());
  EXPECT_EQ(sorted(Ids(found.begin(), found.begin() + copies.size())), sorted(copies));
}

void RealNetworksEndToEndTest::cullsOnePersonsPhotosIntoOnePersonCluster() {
  Ids everything;
  std::vector<std::uint32_t> times;
  for (LibraryPhoto const& entry : library_) {
    everything.push_back(entry.photo.id);
    times.push_back(entry.photo.time);
  }
  Request start(54);
  start.u32(9).text("People").u8(1).u8(1).ids(everything).times(times).ids({}).ids({});
  start.flag(false).flag(false).flag(false).flag(false);  // no rejections
  start.flag(true).f32(0.5f);                             // people, at the default limit
  start.flag(false).texts({});                            // content
  start.flag(false).u8(1).f32(0.f).f32(0.f);              // visual similarity
  start.flag(false).u8(5);                                // capture date
  start.flag(false).u32(0);                               // sequences
  start.u32(1);                                           // minimum cluster size
  start.flag(false).u8(1).u8(0).u8(1);                    // selection marker
  start.flag(false).u8(1).texts({}).texts({}).texts({});  // no automatic selection
  start.u8(1).u32(1).f32(0.f);
  Answer const answer = server_->ask(start);
  ASSERT_TRUE(isResponse(answer, 23));
  Payload payload(answer);
  std::vector<Cluster> const clusters = readClusters(payload);
  ASSERT_TRUE(payload.whole());
  Ids const personA = photosOf("A");
  int holding = 0;
  for (Cluster const& cluster : clusters) {
    if (cluster.type != 1) continue;
    Ids const members = sorted(cluster.photos);
    bool const hasA = std::find(members.begin(), members.end(), PORTRAIT) != members.end();
    if (!hasA) continue;
    ++holding;
    EXPECT_EQ(cluster.name.rfind("Person", 0), 0u) << cluster.name;
    EXPECT_EQ(members, sorted(personA)) << cluster.name;
  }
  EXPECT_EQ(holding, 1) << "clusters holding the portrait";
}

void RealNetworksEndToEndTest::tagsWhatThePhotosShow() {
  auto const carries = [&](std::int32_t id, std::string const& keyword) {
    std::vector<std::string> const keywords = photoKeywords(*server_, id);
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
  };
  // clang-format off
  std::vector<std::pair<std::int32_t, std::string>> const expected = {
    {PORTRAIT,   "male"},
    {PORTRAIT,   "smiling"},
    {PORTRAIT,   "people"},
    {FOOTBALLER, "people"},
    {BUS,        "bus"},
    {ACTOR_CROPPED, "one_person"},
  };
  // clang-format on
  EXPECT_FALSE(carries(ACTOR_CROPPED, "two_people"));
  for (std::int32_t id : {PORTRAIT, FOOTBALLER, BUS, ACTOR_CROPPED}) {
    std::cout << "keywords of " << id << ":";
    for (std::string const& name : photoKeywords(*server_, id)) std::cout << " " << name;
    std::cout << std::endl;
  }
  for (auto const& [id, keyword] : expected) {
    EXPECT_TRUE(carries(id, keyword)) << id << " lacks " << keyword;
  }
  for (std::int32_t id : {BABOON, FRUITS}) {
    EXPECT_FALSE(carries(id, "people")) << id;
    EXPECT_FALSE(carries(id, "bus")) << id;
  }
}

TEST_F(RealNetworksEndToEndTest, OnePhotoLibrary) {
  for (auto const& [name, check] :
       std::vector<std::pair<char const*, void (RealNetworksEndToEndTest::*)()>>{
           {"faces found on the faces and nowhere else",
            &RealNetworksEndToEndTest::findsFacesOnTheFacesAndNowhereElse},
           {"face regions end near the chin, within the photo",
            &RealNetworksEndToEndTest::framesFacesToTheChinWithinThePhoto},
           {"each face closer to its own copies than to anyone else",
            &RealNetworksEndToEndTest::putsEachFaceCloserToItsOwnCopiesThanToAnyoneElse},
           {"close-ups described as their portrait",
            &RealNetworksEndToEndTest::describesCloseUpsAsTheirPortrait},
           {"similar faces, the same person first",
            &RealNetworksEndToEndTest::searchesSimilarFacesSamePersonFirst},
           {"one person's photos in one Person cluster",
            &RealNetworksEndToEndTest::cullsOnePersonsPhotosIntoOnePersonCluster},
           {"portrait and scene tags", &RealNetworksEndToEndTest::tagsWhatThePhotosShow}}) {
    SCOPED_TRACE(name);
    (this->*check)();
  }
}

}  // namespace
}  // namespace qor::lrplugin::testing
