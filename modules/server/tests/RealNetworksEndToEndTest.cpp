// The trained networks through the built server: search-backend started as
// scripts/run.sh starts it, spoken to over HTTP, on photos of Debian's
// opencv-doc and on edited copies this test makes of them. It needs bin/data
// to serve the converted networks (QOR_REAL_NETWORKS) and is skipped when the
// build serves the placeholders.
//
// The photos: a portrait (person A) with four edited copies, the Mona Lisa
// (person B) with a mirrored copy, a footballer (person C), two photos
// without faces (baboon, fruits) and a double-decker bus.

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
};

// A photo of the library: its person ("" for none) and where its face lies,
// as fractions of the photo's width and height.
struct LibraryPhoto {
  Photo photo;
  std::string person;
  cv::Rect2f face;
};

// How an edited copy is made from its source.
enum class Edit { NONE, TURNED, DARKER, MIRRORED, SMALLER };

// The copy of `image` with `edit`, and where a point (fractions) of the
// source lands in it.
cv::Mat _edited(cv::Mat const& image, Edit edit, cv::Rect2f& face) {
  cv::Mat out;
  switch (edit) {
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
      return out;
    }
    case Edit::DARKER:
      image.convertTo(out, -1, 0.6, 0.0);
      return out;
    case Edit::MIRRORED:
      cv::flip(image, out, 1);
      face.x = 1.0f - face.x - face.width;
      return out;
    case Edit::SMALLER:
      cv::resize(image, out, cv::Size(), 0.6, 0.6, cv::INTER_AREA);
      return out;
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
  // The face boxes were drawn by eye on the photos, generously.
  cv::Rect2f const portraitFace(0.32f, 0.10f, 0.34f, 0.42f);
  cv::Rect2f const monaLisaFace(0.38f, 0.10f, 0.26f, 0.24f);
  // clang-format off
  std::vector<Source> const sources = {
    {PORTRAIT,           kDocPhotos / "227943776_1.jpg",             Edit::NONE,     "A", portraitFace},
    {PORTRAIT_TURNED,    kDocPhotos / "227943776_1.jpg",             Edit::TURNED,   "A", portraitFace},
    {PORTRAIT_DARKER,    kDocPhotos / "227943776_1.jpg",             Edit::DARKER,   "A", portraitFace},
    {PORTRAIT_MIRRORED,  kDocPhotos / "227943776_1.jpg",             Edit::MIRRORED, "A", portraitFace},
    {PORTRAIT_SMALLER,   kDocPhotos / "227943776_1.jpg",             Edit::SMALLER,  "A", portraitFace},
    {MONA_LISA,          kDocPhotos / "julia_facedetect_sample.jpg", Edit::NONE,     "B", monaLisaFace},
    {MONA_LISA_MIRRORED, kDocPhotos / "julia_facedetect_sample.jpg", Edit::MIRRORED, "B", monaLisaFace},
    {FOOTBALLER,         kSamplePhotos / "messi5.jpg",               Edit::NONE,     "C", {0.38f, 0.18f, 0.14f, 0.24f}},
    {BABOON,             kSamplePhotos / "baboon.jpg",               Edit::NONE,     "",  {}},
    {FRUITS,             kSamplePhotos / "fruits.jpg",               Edit::NONE,     "",  {}},
    {BUS,                kDocPhotos / "pexels_double_decker_bus.jpg", Edit::NONE,    "",  {}},
  };
  // clang-format on
  std::vector<LibraryPhoto> photos;
  std::uint32_t time = 1700000000;
  for (Source const& source : sources) {
    cv::Mat const image = cv::imread(source.path.string(), cv::IMREAD_COLOR);
    if (image.empty()) throw std::runtime_error("cannot read " + source.path.string());
    cv::Rect2f face = source.face;
    cv::Mat const copy = _edited(image, source.edit, face);
    fs::path const path = folder / ("photo " + std::to_string(source.id) + ".jpg");
    int const quality = source.edit == Edit::DARKER ? 30 : 92;
    qor::testing::writeFile(path, encodePicture(copy, ".jpg", quality));
    photos.push_back({{source.id, path, time += 3600}, source.person, face});
  }
  return photos;
}

// The centres of a photo's face regions (type 24), as fractions.
std::vector<cv::Point2f> _faceCentres(Server const& server, std::int32_t id) {
  Answer const answer = server.ask(Request(24).i32(id).flag(false).u32(0).raw({0, 0, 0, 0}));
  EXPECT_TRUE(isResponse(answer, 14)) << id;
  Payload payload(answer);
  std::vector<cv::Point2f> centres(payload.count(29));
  for (cv::Point2f& centre : centres) {
    payload.u32();
    centre.x = payload.f32();
    centre.y = payload.f32();
    for (int f = 0; f < 3; ++f) payload.f32();
    payload.u8();
    payload.f32();
  }
  EXPECT_TRUE(payload.whole()) << id;
  return centres;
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
  void putsEachFaceCloserToItsOwnCopiesThanToAnyoneElse();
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
    std::vector<cv::Point2f> const centres = _faceCentres(*server_, entry.photo.id);
    if (entry.person.empty()) {
      EXPECT_TRUE(centres.empty()) << entry.photo.id << " has " << centres.size() << " faces";
      continue;
    }
    ASSERT_EQ(centres.size(), 1u) << entry.photo.id;
    EXPECT_TRUE(entry.face.contains(centres[0])) << entry.photo.id << ": the face region's centre "
                                                 << centres[0] << " is not in " << entry.face;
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
  Ids const copies = {PORTRAIT_TURNED, PORTRAIT_DARKER, PORTRAIT_MIRRORED, PORTRAIT_SMALLER};
  ASSERT_GE(found.size(), copies.size());
  EXPECT_EQ(sorted(Ids(found.begin(), found.begin() + copies.size())), copies);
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
  };
  // clang-format on
  for (std::int32_t id : {PORTRAIT, FOOTBALLER, BUS}) {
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
           {"each face closer to its own copies than to anyone else",
            &RealNetworksEndToEndTest::putsEachFaceCloserToItsOwnCopiesThanToAnyoneElse},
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
