// Real photos through the built server, with the shipped settings, plug-ins
// and models: Debian's OpenCV sample photos, the copies a library holds of
// them (made here: byte copy, JPEG quality 50, 90 % crop, half size,
// recolour) and a black, a white and a grey picture, registered and searched
// over HTTP as the plug-in does (support/EndToEndClient.hpp). One test, whose
// steps share one registered library.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "EndToEndClient.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/RawDb.hpp"
#include "qor/testing/TempFolder.hpp"
#include "qor/tools/SamplePhotos.hpp"

namespace qor::lrplugin::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace samples = qor::sample_photos;

// Unrelated sample photos of varied colours and scenes, at least 448 pixels
// on their shorter side, so that their half-size copies are not too small to
// analyse.
std::vector<std::string> const kPhotos = {"aloeL.jpg",    "baboon.jpg",      "board.jpg",
                                          "building.jpg", "fruits.jpg",      "graf1.png",
                                          "leuvenA.jpg",  "starry_night.jpg"};

// The id of sample photo p (k = 0) or of its copy by samples::kEdits[k - 1].
std::int32_t _id(std::size_t p, std::size_t k) {
  return static_cast<std::int32_t>(100 * (p + 1) + k);
}
std::size_t _photoOf(std::int32_t id) { return static_cast<std::size_t>(id / 100 - 1); }
std::size_t _copyIndex(samples::Edit edit) {
  return 1 +
         static_cast<std::size_t>(std::find(samples::kEdits.begin(), samples::kEdits.end(), edit) -
                                  samples::kEdits.begin());
}

// Pictures of one grey value everywhere.
enum Plain : std::int32_t { BLACK = 9001, WHITE = 9002, GREY = 9003 };

// The colour similarity search (type 2) of one registered photo, on codes or
// on descriptors, within `limit` (negative: none): the ids found, best first.
Ids _similarByColour(Server const& server, std::int32_t example, bool codes, float limit) {
  Request request(2);
  request.u32(100).flag(codes).u8(2).f32(limit).texts({});
  request.u8(1).ids({example});
  request.ids({});
  Answer const answer = server.ask(request);
  if (errorCode(answer) == 102) return {};  // nothing found
  EXPECT_TRUE(isResponse(answer, 3)) << example;
  Payload payload(answer);
  Ids found = payload.ids();
  EXPECT_TRUE(payload.whole());
  return found;
}

// The colour limits of the thresholds file (type 31), by level (1
// restrictive, 2 default, 3 loose), on codes or on descriptors.
std::map<std::pair<bool, int>, float> _colourLimits(Server const& server) {
  Answer const answer = server.ask(Request(31));
  EXPECT_TRUE(isResponse(answer, 16));
  Payload payload(answer);
  std::uint32_t const count = payload.u32();
  std::map<std::pair<bool, int>, float> limits;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t const feature = payload.u8();
    bool const codes = payload.flag();
    std::uint8_t const level = payload.u8();
    float const limit = payload.f32();
    if (feature == 2) limits[{codes, level}] = limit;
  }
  return limits;
}

class RealPhotosTest : public ::testing::Test {
 protected:
  void makeLibrary() {
    fs::path const folder = folder_.path() / "photos";
    fs::create_directories(folder);
    for (std::size_t p = 0; p < kPhotos.size(); ++p) {
      fs::path const source = samples::kFolder / kPhotos[p];
      std::string const bytes = qor::testing::readExistingFile(source);
      std::vector<unsigned char> const file(bytes.begin(), bytes.end());
      add(_id(p, 0), folder / kPhotos[p], file);
      for (std::size_t k = 0; k < samples::kEdits.size(); ++k) {
        auto const copy = samples::edited(file, source.extension().string(), samples::kEdits[k]);
        add(_id(p, k + 1),
            folder / (source.stem().string() + " copy " + std::to_string(k + 1) + copy.extension),
            copy.bytes);
      }
    }
    std::vector<std::pair<std::int32_t, int>> const plain = {{BLACK, 0}, {WHITE, 255}, {GREY, 128}};
    for (auto const& [id, value] : plain) {
      std::vector<unsigned char> bytes;
      cv::imencode(".png", cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(value)), bytes);
      add(id, folder / ("plain " + std::to_string(value) + ".png"), bytes);
    }
  }

  void add(std::int32_t id, fs::path const& path, std::vector<unsigned char> const& bytes) {
    qor::testing::writeFile(path, bytes);
    photos_.push_back({id, path, 0});
  }

  // Every sample photo and copy, ascending.
  Ids sampleIds() const {
    Ids ids;
    for (std::size_t p = 0; p < kPhotos.size(); ++p) {
      for (std::size_t k = 0; k <= samples::kEdits.size(); ++k) ids.push_back(_id(p, k));
    }
    return ids;
  }

  qor::testing::TempFolder folder_{"real-photos"};
  std::vector<Photo> photos_;
  std::unique_ptr<Server> server_;
};

// The generated mapper models made 32-bit codes for tables of 128 and 256
// bits, so every code distance was "uncomputable": a code search never found
// a byte copy and the accurate duplicate search grouped nothing. The shipped
// colour limits lay above every real distance, so every level admitted every
// photo. An all-black photo's NaN confidence broke its registration, and no
// photo was ever tagged "overexposed".
TEST_F(RealPhotosTest, SamplePhotosAndTheirCopiesAreFoundAndGroupedWithTheShippedSettings) {
  makeLibrary();
  fs::path const data = folder_.path() / "data";
  server_ = std::make_unique<Server>(data, freePort(), folder_.path() / "server");
  ASSERT_TRUE(server_->awaitReady(180s)) << server_->process().err() << server_->log();
  ASSERT_TRUE(isResponse(server_->ask(registration(photos_)), 12));
  std::vector<AnalysisResult> results;
  ASSERT_TRUE(awaitResults(*server_, photos_.size(), results, 900s)) << server_->log();
  for (AnalysisResult const& result : results) {
    EXPECT_EQ(result.errorCode, 0) << "photo " << result.id << " failed";
  }

  {
    SCOPED_TRACE("codes of the lengths their tables name");
    qor::testing::RawDb engine((data / "backend.db").string());
    EXPECT_EQ(engine.rows("SELECT DISTINCT length(bitcode_data) FROM "
                          "LevelHashMapper_ColorHistogramExtractor_C128Q4_bitcodes"),
              std::vector<std::string>{"16"});
    EXPECT_EQ(engine.rows("SELECT DISTINCT length(bitcode_data) FROM "
                          "LevelHashMapperNormalized_SceneEmbeddingExtractor_C256Q4_bitcodes"),
              std::vector<std::string>{"32"});
  }

  auto const isCopyOf = [](std::size_t p) {
    return [p](std::int32_t id) { return id / 100 == static_cast<std::int32_t>(p + 1); };
  };
  {
    SCOPED_TRACE("a code search finds the byte copy before any other photo");
    for (std::size_t p = 0; p < kPhotos.size(); ++p) {
      Ids found = _similarByColour(*server_, _id(p, 0), /*codes=*/true, -1.0F);
      found.erase(std::remove(found.begin(), found.end(), _id(p, 0)), found.end());
      auto const byteCopy =
          std::find(found.begin(), found.end(), _id(p, _copyIndex(samples::Edit::ByteCopy)));
      ASSERT_NE(byteCopy, found.end()) << kPhotos[p];
      EXPECT_TRUE(std::all_of(found.begin(), byteCopy, isCopyOf(p)))
          << kPhotos[p] << ": another photo before the byte copy";
    }
  }

  std::map<std::pair<bool, int>, float> const limits = _colourLimits(*server_);
  for (bool const codes : {false, true}) {
    SCOPED_TRACE(codes ? "the restrictive limit on codes" : "the restrictive limit");
    float const restrictive = limits.at({codes, 1});
    ASSERT_GT(restrictive, 0.0F);
    ASSERT_LT(restrictive, limits.at({codes, 3}));
    for (std::size_t p = 0; p < kPhotos.size(); ++p) {
      Ids const found = _similarByColour(*server_, _id(p, 0), codes, restrictive);
      for (std::int32_t id : found) {
        EXPECT_TRUE(isCopyOf(p)(id)) << kPhotos[p] << " finds " << id;
      }
      for (samples::Edit const edit :
           {samples::Edit::ByteCopy, samples::Edit::Reencoded, samples::Edit::Cropped}) {
        EXPECT_NE(std::find(found.begin(), found.end(), _id(p, _copyIndex(edit))), found.end())
            << kPhotos[p] << " misses its " << samples::editName(edit);
      }
    }
  }

  // No group holds two of the sample's photos.
  auto const expectApart = [&](std::vector<Ids> const& groups) {
    for (Ids const& group : groups) {
      std::set<std::size_t> photos;
      for (std::int32_t id : group) photos.insert(_photoOf(id));
      EXPECT_EQ(photos.size(), 1u) << "a group of " << group.size() << " mixes photos";
    }
  };
  // Every photo's group holds these copies.
  auto const expectGrouped = [&](std::vector<Ids> const& groups,
                                 std::vector<samples::Edit> const& edits) {
    for (std::size_t p = 0; p < kPhotos.size(); ++p) {
      auto const group = std::find_if(groups.begin(), groups.end(), [&](Ids const& ids) {
        return std::find(ids.begin(), ids.end(), _id(p, 0)) != ids.end();
      });
      ASSERT_NE(group, groups.end()) << kPhotos[p] << " is in no group";
      for (samples::Edit const edit : edits) {
        EXPECT_NE(std::find(group->begin(), group->end(), _id(p, _copyIndex(edit))), group->end())
            << kPhotos[p] << " without its " << samples::editName(edit);
      }
    }
  };
  {
    SCOPED_TRACE("the accurate duplicate search (codes of the scene embeddings)");
    std::vector<Ids> groups;
    fetchDuplicates(*server_,
                    server_->ask(Request(37).flag(true).u8(3).ids(sampleIds()).ids({}).times({})),
                    1, groups);
    expectGrouped(groups, {samples::Edit::ByteCopy, samples::Edit::Reencoded});
    expectApart(groups);
  }
  {
    SCOPED_TRACE("the exact duplicate search (whole colour codes)");
    std::vector<Ids> groups;
    fetchDuplicates(*server_,
                    server_->ask(Request(37).flag(false).u8(0).ids(sampleIds()).ids({}).times({})),
                    1, groups);
    expectGrouped(groups, {samples::Edit::ByteCopy});
    expectApart(groups);
  }

  {
    SCOPED_TRACE("black, white and grey");
    std::vector<Photo> plain;
    for (Photo const& photo : photos_) {
      if (photo.id > 9000) plain.push_back(photo);
    }
    ASSERT_TRUE(isResponse(server_->ask(extendedAnalysis(plain)), 12));
    std::vector<AnalysisResult> extended;
    ASSERT_TRUE(awaitResults(*server_, plain.size(), extended, 300s)) << server_->log();
    for (AnalysisResult const& result : extended) EXPECT_EQ(result.errorCode, 0) << result.id;
    auto const has = [&](std::int32_t id, std::string const& tag) {
      std::vector<std::string> const keywords = photoKeywords(*server_, id);
      return std::find(keywords.begin(), keywords.end(), tag) != keywords.end();
    };
    EXPECT_TRUE(has(BLACK, "underexposed"));
    EXPECT_FALSE(has(BLACK, "overexposed"));
    EXPECT_TRUE(has(WHITE, "overexposed"));
    EXPECT_FALSE(has(WHITE, "underexposed"));
    EXPECT_FALSE(has(GREY, "overexposed"));
    EXPECT_FALSE(has(GREY, "underexposed"));
  }
  std::cout << "Registered " << photos_.size() << " photos" << std::endl;
}

}  // namespace
}  // namespace qor::lrplugin::testing
