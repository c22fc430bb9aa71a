// The whole road from outside: search-backend started exactly as
// scripts/run.sh starts it (through scripts/serve.sh, on a free port and a
// folder of its own), spoken to only over HTTP with frames this file builds
// and reads itself, on photos this file generates. Nothing here uses the
// server's own classes: a mistake made the same way on both sides of the
// wire cannot hide.
//
// The server runs in the tests' plug-in folder, on the placeholder networks
// whatever bin/data serves, so that its analyses stay short;
// RealNetworksEndToEndTest.cpp runs the trained networks through it.
//
// The scenario is one test whose steps run in order on one server; each step
// names itself in the output, so a failing step is plain to see and the
// later ones still run. The kill during a registration batch is a test of
// its own, on a second server; so are the answers on real photos from
// Debian's opencv-doc, on a third.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "EndToEndClient.hpp"
#include "qor/testing/Eventually.hpp"
#include "qor/testing/ExifOrientation.hpp"
#include "qor/testing/Fifo.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/RawDb.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::lrplugin::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> const kPlaceholderPlugins = {std::string("QOR_PLUGIN_FOLDER=") +
                                                      QOR_TEST_PLUGIN_FOLDER};

// ---- photos ------------------------------------------------------------------

// A picture of its own: a diagonal gradient between two colours with a few
// discs, so that every picture has colours of its own.
cv::Mat _picture(int width, int height, cv::Scalar from, cv::Scalar to, unsigned seed) {
  cv::Mat image(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double const t = (double(x) / width + double(y) / height) / 2;
      cv::Vec3b& pixel = image.at<cv::Vec3b>(y, x);
      for (int c = 0; c < 3; ++c) {
        pixel[c] = cv::saturate_cast<std::uint8_t>(from[c] * (1 - t) + to[c] * t);
      }
    }
  }
  cv::RNG random(seed);
  for (int disc = 0; disc < 6; ++disc) {
    cv::Point const centre(random.uniform(0, width), random.uniform(0, height));
    int const radius = random.uniform(height / 12, height / 4);
    cv::Scalar const colour(random.uniform(0, 256), random.uniform(0, 256), random.uniform(0, 256));
    cv::circle(image, centre, radius, colour, cv::FILLED, cv::LINE_AA);
  }
  return image;
}

// The scenario's photos, by role.
enum Role : std::int32_t {
  ORIGINAL = 101,
  BYTE_COPY = 102,
  NEAR_COPY = 103,
  TURNED = 104,
  SEA = 105,
  FOREST = 106,
  BURST_FIRST = 107,
  BURST_SECOND = 108,
  HOUR_LATER = 109,
  NIGHT = 110,
};

std::uint32_t const kDay = 86400;
std::uint32_t const kBase = 1700000000;

std::vector<Photo> _makeLibrary(fs::path const& folder) {
  fs::create_directories(folder);
  std::vector<Photo> photos;
  auto const add = [&](Role id, std::string const& name, std::vector<std::uint8_t> const& bytes,
                       std::uint32_t time, std::uint8_t orientation = 0) {
    qor::testing::writeFile(folder / name, bytes);
    photos.push_back({id, folder / name, time, orientation});
  };
  cv::Mat const original = _picture(640, 480, {30, 60, 230}, {40, 220, 250}, 1);
  std::vector<std::uint8_t> const originalBytes = encodePicture(original, ".jpg");
  add(ORIGINAL, "original.jpg", originalBytes, kBase);
  add(BYTE_COPY, "copy of original.jpg", originalBytes, kBase + 2 * kDay);
  cv::Mat smaller;
  cv::resize(original, smaller, cv::Size(480, 360), 0, 0, cv::INTER_AREA);
  add(NEAR_COPY, "near copy.jpg", encodePicture(smaller, ".jpg", 75), kBase + 4 * kDay);
  add(TURNED, "turned.jpg",
      qor::testing::withExifOrientation(
          encodePicture(_picture(400, 300, {200, 40, 160}, {90, 10, 60}, 4), ".jpg"), 6),
      kBase + 6 * kDay, 6);
  add(SEA, "sea.png", encodePicture(_picture(800, 600, {180, 90, 20}, {250, 200, 120}, 5), ".png"),
      kBase + 8 * kDay);
  // Smaller than the input of the scene-content networks, which skip it.
  add(FOREST, "forest.png",
      encodePicture(_picture(320, 240, {20, 120, 30}, {60, 200, 90}, 6), ".png"),
      kBase + 10 * kDay);
  add(BURST_FIRST, "burst 1.jpg",
      encodePicture(_picture(720, 540, {120, 120, 120}, {230, 230, 230}, 7), ".jpg"),
      kBase + 12 * kDay);
  add(BURST_SECOND, "burst 2.jpg",
      encodePicture(_picture(720, 540, {110, 110, 130}, {220, 240, 230}, 8), ".jpg"),
      kBase + 12 * kDay + 3);
  add(HOUR_LATER, "an hour later.jpg",
      encodePicture(_picture(600, 400, {0, 180, 250}, {200, 250, 255}, 9), ".jpg"),
      kBase + 12 * kDay + 3600);
  // A night sky: black but for the moon, so that its blacks are crushed.
  cv::Mat night(600, 800, CV_8UC3, cv::Scalar(0, 0, 0));
  cv::circle(night, cv::Point(640, 120), 40, cv::Scalar(180, 200, 200), cv::FILLED, cv::LINE_AA);
  add(NIGHT, "night.jpg", encodePicture(night, ".jpg"), kBase + 14 * kDay);
  return photos;
}

// Both database files pass SQLite's own check.
void _expectIntact(fs::path const& file) {
  ASSERT_TRUE(fs::exists(file)) << file;
  qor::testing::RawDb database(file.string());
  EXPECT_EQ(database.value("PRAGMA integrity_check"), "ok") << file;
}

// A culling configuration in its 29-field wire form, with values other than
// the defaults, so that a field dropped or moved on the way shows.
void _writeConfiguration(Request& request) {
  request.flag(true).flag(false).flag(true).flag(false);  // rejections
  request.flag(false).f32(0.25f);                         // people
  request.flag(false).texts({"Sky"});                     // content
  request.flag(true).u8(2).f32(0.3f).f32(0.4f);           // visual similarity
  request.flag(true).u8(5);                               // capture date
  request.flag(true).u32(10);                             // sequences
  request.u32(2);                                         // minimum cluster size
  request.flag(true).u8(1).u8(0).u8(1);                   // selection marker
  request.flag(false).u8(1).texts({}).texts({"Sharpness"}).texts({});
  request.u8(1).u32(1).f32(0.f);  // smart selection amounts
}

// ---- the scenario ------------------------------------------------------------

class EndToEndTest : public ::testing::Test {
 protected:
  // Runs one step of the scenario; a failure ends that step only.
  void step(std::string const& name, std::function<void()> const& body) {
    std::cout << "[ STEP     ] " << name << std::endl;
    auto const* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int const before = result->total_part_count();
    stepStart_ = before;
    {
      SCOPED_TRACE("step " + name);
      body();
    }
    bool const failed = result->total_part_count() != before;
    std::cout << (failed ? "[  FAILED  ] " : "[       OK ] ") << name << std::endl;
    if (failed) failedSteps_.push_back(name);
  }
  // A failure was recorded in the running step.
  bool stepFailing() const {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() !=
           stepStart_;
  }
  void TearDown() override {
    if (!failedSteps_.empty()) {
      std::cout << "Failed steps:" << std::endl;
      for (std::string const& name : failedSteps_) std::cout << "  " << name << std::endl;
    }
  }

  std::set<std::int32_t> allIds() const {
    std::set<std::int32_t> ids;
    for (Photo const& photo : photos_) ids.insert(photo.id);
    return ids;
  }
  // The same, ascending.
  Ids everyId() const {
    std::set<std::int32_t> const ids = allIds();
    return Ids(ids.begin(), ids.end());
  }
  Photo const& photo(std::int32_t id) const {
    return *std::find_if(photos_.begin(), photos_.end(),
                         [&](Photo const& p) { return p.id == id; });
  }
  // The keywords of one photo (type 17); empty when the answer is not whole.
  std::vector<std::string> keywordsOf(std::int32_t id) { return photoKeywords(*server_, id); }
  // The capture times of the photos, in their order.
  std::vector<std::uint32_t> timesOf(Ids const& ids) const {
    std::vector<std::uint32_t> times;
    for (std::int32_t id : ids) times.push_back(photo(id).time);
    return times;
  }
  // Every registered photo (type 5) and the incomplete ones, both ascending.
  Ids registeredIds(Ids& incomplete) {
    Answer const answer = server_->ask(Request(5));
    EXPECT_TRUE(isResponse(answer, 5));
    Payload payload(answer);
    Ids all = payload.ids();
    incomplete = sorted(payload.ids());
    EXPECT_TRUE(payload.whole());
    return sorted(all);
  }

  void startsOnAnEmptyFolder();
  void registersALibrary();
  void tagsTheLibrary();
  void searchesSimilarPhotos();
  void searchesByPrompt();
  void searchesFaces();
  void findsDuplicates();
  void filtersByDigests();
  void clustersBursts();
  void cullsAProject();
  void keepsTheRegistry();
  void backsUp();
  void refusesBadInput();
  void shutsDown();

  qor::testing::TempFolder folder_{"end-to-end"};
  std::vector<Photo> photos_;
  std::unique_ptr<Server> server_;
  bool registered_ = false;
  std::vector<std::string> failedSteps_;
  int stepStart_ = 0;
};

void EndToEndTest::startsOnAnEmptyFolder() {
  fs::path const data = folder_.path() / "data";
  ASSERT_FALSE(fs::exists(data));
  std::uint16_t const port = freePort();
  server_ = std::make_unique<Server>(data, port, folder_.path() / "server", kPlaceholderPlugins);
  ASSERT_TRUE(server_->awaitReady(180s)) << "stdout:\n"
                                         << server_->process().out() << "\nstderr:\n"
                                         << server_->process().err() << "\nlog:\n"
                                         << server_->log();
  EXPECT_EQ(server_->process().out().find(
                "search-backend listens on http://127.0.0.1:" + std::to_string(port) +
                "/ with its data in " + data.string() + " and logs in " + (data / "logs").string()),
            0u)
      << server_->process().out();
  // Which roles run trained networks, from the tests' plug-in folder (none):
  // the next line of serve.sh, and the server's log.
  std::string const networks = "Trained networks: none; placeholders: face detection, ";
  EXPECT_NE(server_->process().out().find("\n" + networks), std::string::npos)
      << server_->process().out();
  EXPECT_NE(server_->log().find(networks), std::string::npos) << server_->log();
  _expectIntact(data / "backend.db");
  _expectIntact(data / "tessiv_search.db");
  // The library is its user's alone: another local user read file paths, tags
  // and face descriptors out of it.
  for (fs::path const& made :
       {data, data / "logs", data / "backend.db", data / "tessiv_search.db", data / "status.txt",
        data / "logs" / "tessiv_search_backend_0.log"}) {
    EXPECT_EQ(fs::status(made).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none)
        << made;
  }
  qor::testing::RawDb engine((data / "backend.db").string());
  EXPECT_EQ(engine.value("SELECT count(*) FROM sqlite_master WHERE name = 'images'"), "1");
  EXPECT_TRUE(std::regex_match(server_->status(), std::regex("5\\.0\\.6\\.[0-9a-f]{8}\n")))
      << server_->status();
  EXPECT_TRUE(fs::exists(data / "logs" / "tessiv_search_backend_0.log"));
  // A clean start logs no error: the server's database and the engine open
  // SQLite connections in one process, and only one installs its error log.
  EXPECT_EQ(server_->log().find("ERROR"), std::string::npos) << server_->log();
  // GetStatus, byte for byte.
  EXPECT_EQ(server_->ask(Request(7)).body, "\\x170600");
}

void EndToEndTest::registersALibrary() {
  photos_ = _makeLibrary(folder_.path() / "photos");
  Answer const accepted = server_->ask(registration(photos_));
  ASSERT_TRUE(isResponse(accepted, 12));
  EXPECT_TRUE(accepted.payload.empty());
  // Right after the answer every photo is either queued, in analysis or
  // waiting to be fetched.
  std::int64_t const first = processingCount(*server_);
  EXPECT_GE(first, 1);
  EXPECT_LE(first, static_cast<std::int64_t>(photos_.size()));

  std::vector<AnalysisResult> results;
  ASSERT_TRUE(awaitResults(*server_, photos_.size(), results, 300s)) << server_->log();
  std::set<std::int32_t> seen;
  for (AnalysisResult const& result : results) {
    EXPECT_TRUE(seen.insert(result.id).second) << "two results for " << result.id;
    EXPECT_EQ(result.errorCode, 0) << "photo " << result.id;
    // Only the small photo misses plug-ins (those that never enlarge).
    EXPECT_EQ(result.partially, result.id == FOREST) << "photo " << result.id;
  }
  EXPECT_EQ(seen, allIds());
  // Fetched results are gone.
  std::vector<AnalysisResult> again;
  ASSERT_TRUE(fetchResults(*server_, again));
  EXPECT_TRUE(again.empty());
  registered_ = !stepFailing();

  // The extended analysis runs the edition's remaining plug-ins (sharpness,
  // exposure) on every photo.
  Request extended(55);
  extended.u32(static_cast<std::uint32_t>(photos_.size()));
  for (Photo const& photo : photos_) {
    extended.i32(photo.id).text(photo.path.string());
    extended.u8(photo.orientation).flag(photo.orientation == 0).flag(false).flag(false);
  }
  ASSERT_TRUE(isResponse(server_->ask(extended), 12));
  std::vector<AnalysisResult> extendedResults;
  ASSERT_TRUE(awaitResults(*server_, photos_.size(), extendedResults, 300s)) << server_->log();
  std::set<std::int32_t> analysed;
  for (AnalysisResult const& result : extendedResults) {
    analysed.insert(result.id);
    EXPECT_EQ(result.errorCode, 0) << "photo " << result.id;
  }
  EXPECT_EQ(analysed, allIds());
  Answer const needed = server_->ask(Request(56).ids(everyId()));
  ASSERT_TRUE(isResponse(needed, 3));
  EXPECT_EQ(needed.payload, (std::vector<std::uint8_t>{0, 0, 0, 0})) << "photos still need it";
}

void EndToEndTest::tagsTheLibrary() {
  Answer const all = server_->ask(Request(11));
  ASSERT_TRUE(isResponse(all, 8));
  Payload payload(all);
  std::vector<std::string> const keywords = payload.texts();
  std::vector<std::uint32_t> const counts = payload.counts();
  ASSERT_TRUE(payload.whole());
  ASSERT_EQ(keywords.size(), counts.size());
  std::map<std::string, std::uint32_t> library;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    EXPECT_TRUE(library.emplace(keywords[i], counts[i]).second) << keywords[i] << " twice";
  }

  // Every photo's keywords, counted, are the library's.
  std::map<std::string, std::uint32_t> counted;
  std::map<std::int32_t, std::vector<std::string>> byPhoto;
  for (Photo const& photo : photos_) {
    byPhoto[photo.id] = keywordsOf(photo.id);
    for (std::string const& keyword : byPhoto[photo.id]) ++counted[keyword];
  }
  EXPECT_EQ(counted, library);

  // The taggers that need no network: the night sky is black (dominant
  // colour), dark (picture trait) and underexposed (exposure); the sea
  // is blue and the original vivid.
  auto const carries = [&](std::int32_t id, std::string const& keyword) {
    std::vector<std::string> const& keywords = byPhoto[id];
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
  };
  // clang-format off
  std::vector<std::pair<std::int32_t, std::string>> const expected = {
    {NIGHT,    "black"},
    {NIGHT,    "color_group_black"},
    {NIGHT,    "dark"},
    {NIGHT,    "underexposed"},
    {SEA,      "blue"},
    {ORIGINAL, "vivid_colors"},
  };
  // clang-format on
  for (auto const& [id, keyword] : expected)
    EXPECT_TRUE(carries(id, keyword)) << id << " " << keyword;
  EXPECT_EQ(library["underexposed"], 1u);
  // The copies carry what the original carries.
  EXPECT_EQ(byPhoto[BYTE_COPY], byPhoto[ORIGINAL]);

  // A photo nobody registered.
  EXPECT_EQ(errorCode(server_->ask(Request(17).i32(999))), 103);
}

void EndToEndTest::searchesSimilarPhotos() {
  ASSERT_TRUE(registered_) << "needs the registered library";
  Ids everyOther;
  for (std::int32_t id : allIds()) {
    if (id != ORIGINAL) everyOther.push_back(id);
  }
  auto const similar = [&](std::uint32_t limit, std::vector<std::string> const& tags) {
    Request request(2);
    request.u32(limit).flag(false).u8(2).f32(-1.f).texts(tags);
    request.u8(1).ids({ORIGINAL});
    request.ids({});
    return server_->ask(request);
  };
  Answer const all = similar(20, {});
  ASSERT_TRUE(isResponse(all, 3));
  Payload payload(all);
  Ids found = payload.ids();
  ASSERT_TRUE(payload.whole());
  // The example heads the answer when the engine lists it; after it the
  // byte copy (distance 0), then the near copy.
  if (!found.empty() && found.front() == ORIGINAL) found.erase(found.begin());
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0], BYTE_COPY);
  EXPECT_EQ(found[1], NEAR_COPY);
  for (std::int32_t id : found) EXPECT_TRUE(allIds().count(id)) << id;

  // A limit of one.
  Answer const one = similar(1, {});
  ASSERT_TRUE(isResponse(one, 3));
  Payload onePayload(one);
  EXPECT_EQ(onePayload.ids().size(), 1u);
  EXPECT_TRUE(onePayload.whole());

  // A keyword that only some photos carry: every match carries it.
  std::vector<std::string> const originalKeywords = keywordsOf(ORIGINAL);
  std::string filter;
  std::size_t fewest = photos_.size() + 1;
  for (std::string const& keyword : originalKeywords) {
    std::size_t carriers = 0;
    for (Photo const& photo : photos_) {
      std::vector<std::string> const keywords = keywordsOf(photo.id);
      carriers += std::count(keywords.begin(), keywords.end(), keyword);
    }
    if (carriers < fewest) {
      fewest = carriers;
      filter = keyword;
    }
  }
  ASSERT_FALSE(filter.empty());
  Answer const filtered = similar(20, {filter});
  ASSERT_TRUE(isResponse(filtered, 3));
  Payload filteredPayload(filtered);
  Ids const matches = filteredPayload.ids();
  EXPECT_TRUE(filteredPayload.whole());
  EXPECT_FALSE(matches.empty());
  EXPECT_LE(matches.size(), fewest);
  for (std::int32_t id : matches) {
    std::vector<std::string> const keywords = keywordsOf(id);
    EXPECT_NE(std::find(keywords.begin(), keywords.end(), filter), keywords.end())
        << id << " lacks " << filter;
  }
}

void EndToEndTest::searchesByPrompt() {
  ASSERT_TRUE(registered_) << "needs the registered library";
  // A text prompt (51): a whole list of registered photos.
  Answer const prompt =
      server_->ask(Request(51).text("a red sunset").u8(1).u32(5).f32(-1.f).ids({}));
  ASSERT_TRUE(isResponse(prompt, 3));
  Payload promptPayload(prompt);
  for (std::int32_t id : promptPayload.ids()) EXPECT_TRUE(allIds().count(id)) << id;
  EXPECT_TRUE(promptPayload.whole());
}

void EndToEndTest::searchesFaces() {
  ASSERT_TRUE(registered_) << "needs the registered library";
  // Similar faces (23) of a photo without faces, conjunction 1: a whole
  // SimilarFacesResponse (pairs and groups), or the engine's word that the
  // example has no face to search with.
  Request faces(23);
  faces.u32(10).texts({}).texts({}).u8(1).texts({}).f32(-1.f).ids({ORIGINAL});
  faces.u32(0).u8(1).ids({});
  Answer const similarFaces = server_->ask(faces);
  std::int64_t const facesError = errorCode(similarFaces);
  if (facesError < 0) {
    ASSERT_TRUE(isResponse(similarFaces, 13));
    Payload facesPayload(similarFaces);
    std::uint32_t const pairs = facesPayload.count(8);
    for (std::uint32_t i = 0; i < pairs; ++i) facesPayload.u32(), facesPayload.u32();
    readGroups(facesPayload);
    EXPECT_TRUE(facesPayload.whole());
  } else {
    EXPECT_TRUE(facesError == 102 || facesError == 109) << "ErrorResponse code " << facesError;
  }

  // Face regions (24) of a registered photo: whole 29-byte entries.
  Answer const regions =
      server_->ask(Request(24).i32(ORIGINAL).flag(false).u32(0).raw({0, 0, 0, 0}));
  ASSERT_TRUE(isResponse(regions, 14));
  Payload regionsPayload(regions);
  std::uint32_t const count = regionsPayload.count(29);
  for (std::uint32_t i = 0; i < count; ++i) {
    regionsPayload.u32();
    for (int f = 0; f < 5; ++f) regionsPayload.f32();
    regionsPayload.u8();
    regionsPayload.f32();
  }
  EXPECT_TRUE(regionsPayload.whole());
}

void EndToEndTest::findsDuplicates() {
  ASSERT_TRUE(registered_) << "needs the registered library";
  Ids const everything = everyId();
  // The group of the original in a search (type 37) at strictness MEDIUM,
  // which must not hold the sea.
  auto const originalsGroup = [&](bool accurate) {
    std::vector<Ids> groups;
    fetchDuplicates(
        *server_, server_->ask(Request(37).flag(accurate).u8(3).ids(everything).ids({}).times({})),
        1, groups);
    Ids found;
    for (Ids const& group : groups) {
      if (std::find(group.begin(), group.end(), ORIGINAL) != group.end()) found = group;
    }
    EXPECT_FALSE(found.empty()) << "no group holds the original";
    EXPECT_EQ(std::find(found.begin(), found.end(), SEA), found.end());
    return found;
  };
  // The fast search groups photos whose colour codes agree in their leading
  // 18 bits, the first levels of the 128-bit code: the byte copy always, a
  // rescaled copy only when it keeps those levels.
  Ids const fast = originalsGroup(/*accurate=*/false);
  EXPECT_NE(std::find(fast.begin(), fast.end(), BYTE_COPY), fast.end());
  // The accurate search compares whole codes of the scene embeddings within a
  // distance: the rescaled copy too.
  Ids const accurate = originalsGroup(/*accurate=*/true);
  EXPECT_NE(std::find(accurate.begin(), accurate.end(), BYTE_COPY), accurate.end());
  EXPECT_NE(std::find(accurate.begin(), accurate.end(), NEAR_COPY), accurate.end());
}

void EndToEndTest::filtersByDigests() {
  ASSERT_TRUE(registered_) << "needs the registered library";
  // Filtering by file digests keeps only the byte copy with the original.
  Request filter(39);
  filter.u32(1).ids({ORIGINAL, BYTE_COPY, NEAR_COPY});
  filter.u32(1).texts({photo(ORIGINAL).path.string(), photo(BYTE_COPY).path.string(),
                       photo(NEAR_COPY).path.string()});
  std::vector<Ids> same;
  fetchDuplicates(*server_, server_->ask(filter), 2, same);
  if (HasFatalFailure()) return;
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(sorted(same[0]), (Ids{ORIGINAL, BYTE_COPY}));
}

void EndToEndTest::clustersBursts() {
  ASSERT_TRUE(registered_) << "needs the registered library";
  Ids const everything = everyId();
  // Capture times: only the two photos seconds apart form a burst.
  Answer const bursts =
      server_->ask(Request(40).f32(10.f).ids(everything).ids({}).times(timesOf(everything)));
  ASSERT_TRUE(isResponse(bursts, 19));
  Payload payload(bursts);
  std::vector<Ids> const clusters = readGroups(payload);
  EXPECT_EQ(payload.count(5), 0u);
  EXPECT_TRUE(payload.whole());
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(sorted(clusters[0]), (Ids{BURST_FIRST, BURST_SECOND}));
}

void EndToEndTest::cullsAProject() {
  ASSERT_TRUE(registered_) << "needs the registered library";
  Ids const everything = everyId();
  std::string const project = "Holiday at the sea";

  Request start(54);
  start.u32(7).text(project).u8(1).u8(1).ids(everything).times(timesOf(everything)).ids({}).ids({});
  std::size_t const configurationStart = start.bytes().size();
  _writeConfiguration(start);
  std::vector<std::uint8_t> const configuration(start.bytes().begin() + configurationStart,
                                                start.bytes().end());
  Answer const started = server_->ask(start);
  ASSERT_TRUE(isResponse(started, 23));
  Payload payload(started);
  std::vector<Cluster> const clusters = readClusters(payload);
  for (Cluster const& cluster : clusters) {
    for (std::int32_t id : cluster.photos) EXPECT_TRUE(allIds().count(id)) << cluster.name;
  }
  ASSERT_TRUE(payload.whole());
  ASSERT_GE(clusters.size(), 2u);
  EXPECT_EQ(clusters[clusters.size() - 2].name, "Rejected");
  EXPECT_EQ(clusters[clusters.size() - 2].type, 6);
  EXPECT_EQ(clusters.back().name, "Selected");
  EXPECT_EQ(clusters.back().type, 7);

  // The stored configuration comes back byte for byte.
  Answer const stored = server_->ask(Request(59).text(project));
  ASSERT_TRUE(isResponse(stored, 26));
  EXPECT_EQ(stored.payload, configuration);

  Answer const projects = server_->ask(Request(60));
  ASSERT_TRUE(isResponse(projects, 27));
  Payload list(projects);
  ASSERT_EQ(list.count(8), 1u);
  EXPECT_EQ(list.u32(), 7u);
  EXPECT_EQ(list.text(), project);
  EXPECT_TRUE(list.whole());

  // Verification with the clusters as the plug-in holds them.
  Request verify(57);
  verify.text(project).flag(false).u32(static_cast<std::uint32_t>(clusters.size()));
  for (Cluster const& cluster : clusters)
    verify.text(cluster.name).u8(cluster.type).ids(cluster.photos);
  Answer const verified = server_->ask(verify);
  ASSERT_TRUE(isResponse(verified, 24));
  Payload check(verified);
  EXPECT_EQ(sorted(check.ids()), everything);
  EXPECT_EQ(readClusters(check).size(), clusters.size());
  check.ids();  // changed photos
  EXPECT_TRUE(check.ids().empty()) << "photos not in the project";
  EXPECT_TRUE(check.ids().empty()) << "missing extended analysis, not asked for";
  check.bytes();
  EXPECT_TRUE(check.whole());

  // Clean-up: the plug-in keeps no project, so the server deletes it.
  Answer const cleaned = server_->ask(Request(61).texts({}));
  ASSERT_TRUE(isResponse(cleaned, 9));
  EXPECT_EQ(cleaned.payload, std::vector<std::uint8_t>{1});
  Answer const none = server_->ask(Request(60));
  ASSERT_TRUE(isResponse(none, 27));
  EXPECT_EQ(none.payload, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(errorCode(server_->ask(Request(59).text(project))), 124);
}

void EndToEndTest::keepsTheRegistry() {
  ASSERT_TRUE(registered_) << "needs the registered library";
  Ids incomplete;
  Ids everything = everyId();
  EXPECT_EQ(registeredIds(incomplete), everything);
  // Only the small photo can be incomplete.
  EXPECT_TRUE(incomplete.empty() || incomplete == Ids{FOREST}) << incomplete.size();

  Answer const errors = server_->ask(Request(4));
  ASSERT_TRUE(isResponse(errors, 4));
  EXPECT_EQ(errors.payload, (std::vector<std::uint8_t>{0, 0, 0, 0}));

  // Deregistering one photo.
  Answer const removed = server_->ask(Request(8).i32(NIGHT));
  ASSERT_TRUE(isResponse(removed, 7));
  Payload removedPayload(removed);
  EXPECT_EQ(removedPayload.i32(), NIGHT);
  EXPECT_TRUE(removedPayload.whole());
  everything.erase(std::find(everything.begin(), everything.end(), NIGHT));
  EXPECT_EQ(registeredIds(incomplete), everything);

  // The plug-in no longer knows the photo an hour later: the check removes it.
  Ids known = everything;
  known.erase(std::find(known.begin(), known.end(), HOUR_LATER));
  Answer const corrected = server_->ask(Request(3).ids(known));
  ASSERT_TRUE(isResponse(corrected, 9));
  EXPECT_EQ(corrected.payload, std::vector<std::uint8_t>{1});
  EXPECT_EQ(registeredIds(incomplete), known);
  Answer const consistent = server_->ask(Request(3).ids(known));
  ASSERT_TRUE(isResponse(consistent, 9));
  EXPECT_EQ(consistent.payload, std::vector<std::uint8_t>{0});
}

void EndToEndTest::backsUp() {
  ASSERT_TRUE(registered_) << "needs the registered library";
  Ids incomplete;
  Ids const known = registeredIds(incomplete);
  // Backup of both databases into files of their own.
  fs::path const backups = folder_.path() / "backups";
  fs::create_directories(backups);
  Answer const backup = server_->ask(Request(34)
                                         .text((backups / "backend copy.db").string())
                                         .text((backups / "search copy.db").string()));
  ::testing::AssertionResult const copied = isResponse(backup, 12);
  EXPECT_TRUE(copied);
  if (copied) {
    _expectIntact(backups / "backend copy.db");
    _expectIntact(backups / "search copy.db");
    // The copies hold the whole library: only the server's user reads them.
    for (char const* name : {"backend copy.db", "search copy.db"}) {
      EXPECT_EQ(fs::status(backups / name).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
          << name;
    }
    qor::testing::RawDb copy((backups / "backend copy.db").string());
    EXPECT_EQ(copy.value("SELECT count(*) FROM images"), std::to_string(known.size()));
  }
  // A target that is a live database file is refused (code 3) before
  // anything is written, and that file is kept.
  fs::path const data = server_->data();
  EXPECT_EQ(
      errorCode(server_->ask(
          Request(34).text((data / "backend.db").string()).text((backups / "second.db").string()))),
      3);
  EXPECT_FALSE(fs::exists(backups / "second.db"));
  EXPECT_EQ(errorCode(server_->ask(Request(34)
                                       .text((backups / "third.db").string())
                                       .text((data / "tessiv_search.db").string()))),
            3);
  EXPECT_FALSE(fs::exists(backups / "third.db"));
  // A backup onto a folder answered 1 "cannot rename: Is a directory", and a
  // FIFO at the target was replaced by a regular file: a target that is not a
  // regular file is refused with the file error code before anything is
  // written.
  fs::create_directories(backups / "a folder.db");
  qor::testing::Fifo const fifo((backups / "a fifo.db").string());
  struct Target {
    fs::path engine;
    fs::path search;
  } const refusedTargets[] = {
      {backups / "a folder.db", backups / "fourth.db"},
      {backups / "fifth.db", backups / "a fifo.db"},
  };
  for (Target const& target : refusedTargets) {
    EXPECT_EQ(errorCode(server_->ask(
                  Request(34).text(target.engine.string()).text(target.search.string()))),
              200)
        << target.engine << " " << target.search;
  }
  EXPECT_TRUE(fs::is_directory(backups / "a folder.db"));
  EXPECT_TRUE(fs::is_empty(backups / "a folder.db"));
  EXPECT_EQ(fs::status(backups / "a fifo.db").type(), fs::file_type::fifo);
  EXPECT_FALSE(fs::exists(backups / "fourth.db"));
  EXPECT_FALSE(fs::exists(backups / "fifth.db"));
  _expectIntact(data / "backend.db");
  _expectIntact(data / "tessiv_search.db");
  EXPECT_EQ(registeredIds(incomplete), known);
}

void EndToEndTest::refusesBadInput() {
  std::uint16_t const port = server_->port();
  std::string const host = "127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string what;
    std::string raw;
    int http;
    std::string body;
  };
  std::string const frameError = "\\x1701030000000000000000000000";
  // clang-format off
  std::vector<Case> const cases = {
    {"a body without the prefix",    request("POST", host, "1e07"),             400, "Bad request."},
    {"a character that is no digit", request("POST", host, "\\x1e0g"),          400, "Bad request."},
    {"a truncated frame",            request("POST", host, "\\x1e110100"),      200, frameError},
    {"a list count past the end",    request("POST", host, "\\x1e03e803000001000000"), 200, frameError},
    {"an unknown request type",      request("POST", host, "\\x1e1b"),          200, frameError},
    {"another protocol version",     request("POST", host, "\\x1f07"),          200, "\\x1701040000000000000000000000"},
    {"a Host that is not loopback",  request("POST", "example.com", "\\x1e07"), 403, "Forbidden."},
    {"a browser Origin",             request("POST", host, "\\x1e07", "Origin: http://example.com\r\n"), 403, "Forbidden."},
  };
  // clang-format on
  for (Case const& c : cases) {
    Reply const reply = roundTrip(port, c.raw);
    EXPECT_EQ(reply.status, c.http) << c.what;
    EXPECT_EQ(reply.body, c.body) << c.what;
    EXPECT_TRUE(server_->answersStatus()) << "after " << c.what;
  }
  // An oversize body is refused from its length alone, before it is sent.
  {
    Connection connection(port);
    connection.send("POST / HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " +
                    std::to_string((256ull << 20) + 1) + "\r\n\r\n\\x1e07");
    Reply const reply = Reply::parse(connection.receiveAll());
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.body, "Payload too large.");
  }
  EXPECT_TRUE(server_->answersStatus()) << "after an oversize body";
}

void EndToEndTest::shutsDown() {
  Answer const okay = server_->ask(Request(6));
  ASSERT_TRUE(isResponse(okay, 12));
  EXPECT_TRUE(okay.payload.empty());
  EXPECT_EQ(server_->process().wait(60s), 0) << server_->log();
  EXPECT_THROW(Connection connection(server_->port()), std::runtime_error);
  std::string const status = server_->status();
  EXPECT_TRUE(std::regex_match(status, std::regex("5\\.0\\.6\\.[0-9a-f]{8}\n0\n"))) << status;
  EXPECT_NE(server_->log().find("end with code 0 (ok)"), std::string::npos);
}

TEST_F(EndToEndTest, Scenario) {
  ASSERT_TRUE(
      fs::equivalent(fs::path(kBuildFolder) / "bin" / "search-backend", QOR_SEARCH_BACKEND));
  step("1 start on an empty folder", [&] { startsOnAnEmptyFolder(); });
  ASSERT_TRUE(server_ && server_->answersStatus()) << "the server did not start";
  step("2 register and analyse a library", [&] { registersALibrary(); });
  step("3 keywords of the library and of a photo", [&] { tagsTheLibrary(); });
  step("4a similar photos by colour", [&] { searchesSimilarPhotos(); });
  step("4b text-prompt search", [&] { searchesByPrompt(); });
  step("4c similar faces and face regions", [&] { searchesFaces(); });
  step("5a fast and accurate duplicate search", [&] { findsDuplicates(); });
  step("5b filter by file digests", [&] { filtersByDigests(); });
  step("5c timestamp clustering", [&] { clustersBursts(); });
  step("6 a culling project round trip", [&] { cullsAProject(); });
  step("7a registry: list, deregister, consistency", [&] { keepsTheRegistry(); });
  step("7b backup", [&] { backsUp(); });
  step("8 bad input", [&] { refusesBadInput(); });
  step("9 shut-down", [&] { shutsDown(); });
}

// ---- a kill during analysis ----------------------------------------------------

// Larger photos, so that a batch of them takes a while.
std::vector<Photo> _makeBatch(fs::path const& folder, std::int32_t firstId, int count) {
  fs::create_directories(folder);
  std::vector<Photo> photos;
  for (int i = 0; i < count; ++i) {
    std::int32_t const id = firstId + i;
    cv::Scalar const from(37 * i % 256, 91 * i % 256, 53 * i % 256);
    cv::Scalar const to(255 - 41 * i % 256, 29 * i % 256, 200);
    fs::path const path = folder / ("photo " + std::to_string(id) + ".jpg");
    qor::testing::writeFile(
        path, encodePicture(_picture(1600, 1200, from, to, static_cast<unsigned>(id)), ".jpg"));
    photos.push_back({id, path, kBase + static_cast<std::uint32_t>(i) * kDay});
  }
  return photos;
}

Ids _registered(Server const& server) {
  Answer const answer = server.ask(Request(5));
  EXPECT_TRUE(isResponse(answer, 5));
  Payload payload(answer);
  Ids all = payload.ids();
  payload.ids();
  EXPECT_TRUE(payload.whole());
  return sorted(all);
}

TEST(EndToEndKillTest, AKillDuringAnalysisLosesNothingThatWasDone) {
  qor::testing::TempFolder folder("end-to-end-kill");
  fs::path const data = folder.path() / "data";
  std::vector<Photo> const first = _makeBatch(folder.path() / "first", 1, 3);
  // Twice the most photos the server analyses at once (12 threads), so that
  // half of the batch at least still waits in the queue when the first
  // result comes, whatever the machine.
  std::vector<Photo> const second = _makeBatch(folder.path() / "second", 100, 24);

  std::set<std::int32_t> done;
  {
    Server server(data, freePort(), folder.path() / "server-1", kPlaceholderPlugins);
    ASSERT_TRUE(server.awaitReady(180s)) << server.process().err() << server.log();
    ASSERT_TRUE(isResponse(server.ask(registration(first)), 12));
    std::vector<AnalysisResult> results;
    ASSERT_TRUE(awaitResults(server, first.size(), results, 300s)) << server.log();
    for (AnalysisResult const& result : results) {
      EXPECT_EQ(result.errorCode, 0) << result.id;
      done.insert(result.id);
    }

    // The second batch is killed once some of it is done and some is not.
    ASSERT_TRUE(isResponse(server.ask(registration(second)), 12));
    std::vector<AnalysisResult> partial;
    ::testing::AssertionResult fetched = ::testing::AssertionSuccess();
    qor::testing::eventually(
        [&] {
          fetched = fetchResults(server, partial);
          return !fetched || !partial.empty();
        },
        300s, kLookEvery);
    ASSERT_TRUE(fetched);
    ASSERT_FALSE(partial.empty()) << "no photo of the second batch was done";
    server.process().signal(SIGKILL);
    EXPECT_EQ(server.process().wait(30s), 128 + SIGKILL);
    for (AnalysisResult const& result : partial) {
      EXPECT_EQ(result.errorCode, 0) << result.id;
      done.insert(result.id);
    }
    ASSERT_LT(done.size(), first.size() + second.size()) << "the batch ended before the kill";
    std::cout << "Killed with " << done.size() << " of " << first.size() + second.size()
              << " photos done" << std::endl;
  }

  Server server(data, freePort(), folder.path() / "server-2", kPlaceholderPlugins);
  ASSERT_TRUE(server.awaitReady(180s)) << server.process().err() << server.log();
  _expectIntact(data / "backend.db");
  _expectIntact(data / "tessiv_search.db");
  Ids const after = _registered(server);
  for (std::int32_t id : done) {
    EXPECT_TRUE(std::binary_search(after.begin(), after.end(), id)) << "photo " << id << " lost";
  }

  // The photos the kill interrupted can be registered again.
  std::vector<Photo> again;
  for (Photo const& photo : second) {
    if (!done.count(photo.id)) again.push_back(photo);
  }
  ASSERT_TRUE(isResponse(server.ask(registration(again)), 12));
  std::vector<AnalysisResult> results;
  ASSERT_TRUE(awaitResults(server, again.size(), results, 600s)) << server.log();
  for (AnalysisResult const& result : results) EXPECT_EQ(result.errorCode, 0) << result.id;
  Ids everything;
  for (Photo const& photo : first) everything.push_back(photo.id);
  for (Photo const& photo : second) everything.push_back(photo.id);
  EXPECT_EQ(_registered(server), sorted(everything));

  server.process().signal(SIGTERM);
  EXPECT_EQ(server.process().wait(60s), 143);
  EXPECT_EQ(server.status().substr(server.status().size() - 4), "143\n");
}

// ---- answers on real photos -----------------------------------------------------

// Photos from Debian's opencv-doc, read where the package puts them.
fs::path const kExampleData = "/usr/share/doc/opencv-doc/examples/data";

class EndToEndRealPhotosTest : public EndToEndTest {
 protected:
  enum Id : std::int32_t { BABOON = 201, FRUITS = 202, BUILDING = 203, STARRY = 204, AGAIN = 299 };

  void SetUp() override {
    for (auto const& [id, name] :
         std::vector<std::pair<Id, char const*>>{{BABOON, "baboon.jpg"},
                                                 {FRUITS, "fruits.jpg"},
                                                 {BUILDING, "building.jpg"},
                                                 {STARRY, "starry_night.jpg"}}) {
      photos_.push_back({id, kExampleData / name, kBase});
    }
  }

  // Similar photos by colour (type 2) of `example` under a distance limit.
  Answer similarByColour(std::int32_t example, float distanceLimit) const {
    Request request(2);
    request.u32(20).flag(false).u8(2).f32(distanceLimit).texts({});
    request.u8(1).ids({example}).ids({});
    return server_->ask(request);
  }

  void registersOneFileTwice();
  void searchesWithoutADistanceLimit();
  void groupsByAnUntranslatedTag();
  void removesAMapperByItsName();
};

// The same file under a second id in the same batch.
void EndToEndRealPhotosTest::registersOneFileTwice() {
  std::vector<Photo> batch = photos_;
  batch.push_back({AGAIN, photo(BABOON).path, kBase});
  ASSERT_TRUE(isResponse(server_->ask(registration(batch)), 12));
  std::vector<AnalysisResult> results;
  ASSERT_TRUE(awaitResults(*server_, batch.size(), results, 300s)) << server_->log();
  std::map<std::int32_t, int> codes;
  for (AnalysisResult const& result : results) codes[result.id] = result.errorCode;
  Ids incomplete;
  EXPECT_EQ(registeredIds(incomplete), everyId());
  registered_ = !stepFailing();
  EXPECT_EQ(codes, (std::map<std::int32_t, int>{
                       {BABOON, 0}, {FRUITS, 0}, {BUILDING, 0}, {STARRY, 0}, {AGAIN, 113}}));
}

void EndToEndRealPhotosTest::searchesWithoutADistanceLimit() {
  ASSERT_TRUE(registered_) << "needs the registered photos";
  Answer const unlimited = similarByColour(FRUITS, -1.f);
  ASSERT_TRUE(isResponse(unlimited, 3));
  Payload all(unlimited);
  Ids const every = sorted(all.ids());
  EXPECT_TRUE(all.whole());
  EXPECT_EQ(every, everyId());
  Answer const infinite = similarByColour(FRUITS, std::numeric_limits<float>::infinity());
  ASSERT_TRUE(isResponse(infinite, 3));
  Payload limitless(infinite);
  EXPECT_EQ(sorted(limitless.ids()), every);
  EXPECT_TRUE(limitless.whole());
  EXPECT_EQ(errorCode(similarByColour(FRUITS, std::numeric_limits<float>::quiet_NaN())), 3);
}

// Content grouping by the colour tags the photos carry: no tagger of colours
// ships translations, so the clusters are named by the tags themselves, in
// German as in any language.
void EndToEndRealPhotosTest::groupsByAnUntranslatedTag() {
  ASSERT_TRUE(registered_) << "needs the registered photos";
  std::map<std::string, Ids> carriers;
  for (Photo const& photo : photos_) {
    for (std::string const& keyword : keywordsOf(photo.id)) carriers[keyword].push_back(photo.id);
  }
  std::vector<std::string> colours;
  for (auto const& [keyword, ids] : carriers) {
    if (keyword.rfind("color_group_", 0) == 0) colours.push_back(keyword);
  }
  ASSERT_FALSE(colours.empty()) << "no colour tag on the photos";
  Ids const everything = everyId();
  Request start(54);
  start.u32(8).text("Colours").u8(2).u8(2).ids(everything);
  start.times(std::vector<std::uint32_t>(everything.size(), kBase)).ids({}).ids({});
  start.flag(false).flag(false).flag(false).flag(false);  // rejections
  start.flag(false).f32(0.f);                             // people
  start.flag(true).texts(colours);                        // content
  start.flag(false).u8(1).f32(0.f).f32(0.f);              // visual similarity
  start.flag(false).u8(5);                                // capture date
  start.flag(false).u32(0);                               // sequences
  start.u32(0);                                           // minimum cluster size
  start.flag(false).u8(1).u8(0).u8(1);                    // selection marker
  start.flag(false).u8(1).texts({}).texts({}).texts({}).u8(1).u32(1).f32(0.f);
  Answer const started = server_->ask(start);
  ASSERT_TRUE(isResponse(started, 23));
  Payload payload(started);
  std::map<std::string, Ids> content;
  for (Cluster const& cluster : readClusters(payload)) {
    if (cluster.type == 2) content[cluster.name] = sorted(cluster.photos);
  }
  EXPECT_TRUE(payload.whole());
  std::map<std::string, Ids> expected;
  for (std::string const& colour : colours) expected[colour + " #8"] = sorted(carriers[colour]);
  EXPECT_EQ(content, expected);
  Answer const projects = server_->ask(Request(60));
  ASSERT_TRUE(isResponse(projects, 27));
  Payload list(projects);
  EXPECT_EQ(list.count(8), 1u);
}

// The shipped mapper of the colour descriptors, named by its plug-in name:
// its codes go, and the photos count as analysed in part until completed.
void EndToEndRealPhotosTest::removesAMapperByItsName() {
  ASSERT_TRUE(registered_) << "needs the registered photos";
  Ids before;
  registeredIds(before);
  ASSERT_NE(before, everyId()) << "every photo analysed in part already";
  // A name the identifier check refuses refuses the request; nothing goes.
  EXPECT_EQ(errorCode(server_->ask(Request(33).texts({}).texts({"Level_Hash"}))), 1);
  Ids incomplete;
  registeredIds(incomplete);
  EXPECT_EQ(incomplete, before);
  Answer const removed = server_->ask(Request(33).texts({}).texts({"LevelHashMapper"}));
  ASSERT_TRUE(isResponse(removed, 12));
  EXPECT_EQ(registeredIds(incomplete), everyId());
  EXPECT_EQ(incomplete, everyId());
  qor::testing::RawDb engine((server_->data() / "backend.db").string());
  EXPECT_EQ(engine.value("SELECT count(*) FROM LevelHashMapper_ColorHistogramExtractor_C128Q4_"
                         "bitcodes"),
            "0");
  EXPECT_NE(engine.value("SELECT count(*) FROM "
                         "LevelHashMapperNormalized_SceneEmbeddingExtractor_C256Q4_bitcodes"),
            "0");
}

TEST_F(EndToEndRealPhotosTest, Scenario) {
  for (Photo const& photo : photos_) {
    ASSERT_TRUE(fs::exists(photo.path)) << photo.path << ": install opencv-doc";
  }
  step("1 start on an empty folder", [&] { startsOnAnEmptyFolder(); });
  ASSERT_TRUE(server_ && server_->answersStatus()) << "the server did not start";
  step("2 one file twice in one batch", [&] { registersOneFileTwice(); });
  step("3 similar photos without a distance limit", [&] { searchesWithoutADistanceLimit(); });
  step("4 content clusters of untranslated tags", [&] { groupsByAnUntranslatedTag(); });
  step("5 a mapper removed by its plug-in name", [&] { removesAMapperByItsName(); });
  step("6 shut-down", [&] { shutsDown(); });
}

// ---- kills during backups ------------------------------------------------------

// A kill during a backup left a half-written copy under the target's name
// (the search half was written in place) and temporaries nothing removed.
// Backups are killed at moments spread over one backup's length; under the
// target names there is then nothing or a whole copy, and the next start
// removes whatever the killed backup was writing.
TEST(EndToEndKillTest, KillsDuringBackupsLeaveWholeCopiesOrNothing) {
  qor::testing::TempFolder folder("end-to-end-backup-kill");
  fs::path const data = folder.path() / "data";
  fs::path const backups = folder.path() / "backups";
  fs::create_directories(backups);
  std::vector<fs::path> const targets = {backups / "backend.db", backups / "search.db"};
  Request const backup = Request(34).text(targets[0].string()).text(targets[1].string());
  // What lies in the backup folder besides whole copies under the target
  // names, and whether the journal of unfinished backups is there.
  auto const leftovers = [&] {
    std::vector<std::string> found;
    for (auto const& entry : fs::directory_iterator(backups)) {
      bool const target = std::find(targets.begin(), targets.end(), entry.path()) != targets.end();
      if (!target) found.push_back(entry.path().filename().string());
    }
    if (fs::exists(data / "tessiv_search_backups.journal")) found.push_back("the journal");
    return found;
  };

  constexpr int kKills = 3;
  std::chrono::steady_clock::duration whole{};
  int killedWithLeftovers = 0;
  for (int round = 0; round <= kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Server server(data, freePort(), folder.path() / ("server-" + std::to_string(round)),
                  kPlaceholderPlugins);
    ASSERT_TRUE(server.awaitReady(180s)) << server.process().err() << server.log();
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << "after the start";
    for (fs::path const& target : targets) fs::remove(target);
    if (round == 0) {
      // Padding, so that a copy takes long enough to be interrupted.
      for (char const* file : {"backend.db", "tessiv_search.db"}) {
        qor::testing::RawDb((data / file).string())
            .exec(
                "CREATE TABLE padding (bytes BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                "SELECT i + 1 FROM n WHERE i < 16) INSERT INTO padding SELECT "
                "randomblob(1048576) FROM n;");
      }
      // One backup to its end gives the length the kills are spread over.
      auto const begin = std::chrono::steady_clock::now();
      ASSERT_TRUE(isResponse(server.ask(backup), 12));
      whole = std::chrono::steady_clock::now() - begin;
      for (fs::path const& target : targets) _expectIntact(target);
    } else {
      std::thread client([&] {
        try {
          server.ask(backup);
        } catch (std::exception const&) {
          // the connection ends with the server
        }
      });
      std::this_thread::sleep_for(whole * round / (kKills + 1));
      server.process().signal(SIGKILL);
      EXPECT_EQ(server.process().wait(30s), 128 + SIGKILL);
      client.join();
      for (fs::path const& target : targets) {
        if (fs::exists(target)) _expectIntact(target);
      }
      if (!leftovers().empty()) ++killedWithLeftovers;
    }
  }
  // The last kill's leftovers go with the next start.
  Server last(data, freePort(), folder.path() / "server-last", kPlaceholderPlugins);
  ASSERT_TRUE(last.awaitReady(180s)) << last.process().err() << last.log();
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  _expectIntact(data / "backend.db");
  _expectIntact(data / "tessiv_search.db");
  std::cout << "A whole backup took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(whole).count() << " ms; "
            << killedWithLeftovers << " of " << kKills << " kills left temporaries" << std::endl;
  last.process().signal(SIGTERM);
  EXPECT_EQ(last.process().wait(60s), 143);
}

}  // namespace
}  // namespace qor::lrplugin::testing
