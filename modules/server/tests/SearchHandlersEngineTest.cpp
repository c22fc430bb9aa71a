// The handlers of face regions and drawing, the searches, the duplicate
// tasks, timestamp clusters, distance limits and database maintenance, made
// from the server's table rows and called as a worker calls them, over the
// real engine through its API. Every scenario runs in a child process.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "BuildPaths.hpp"
#include "HandlerEngineSupport.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/lrplugin/request_handling/request_handler/BackupJournal.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosByTextPrompt.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/responses/AllResponses.hpp"
#include "qor/nlp/Manager.hpp"
#include "qor/tessiv/api/data/ApiUtils.hpp"
#include "qor/testing/ErrorText.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/LinkSwapper.hpp"
#include "qor/testing/LogCapture.hpp"
#include "qor/testing/RawDb.hpp"

namespace qor::lrplugin::testing {
namespace {

namespace api = qor::tessiv::api;
namespace segmentation = qor::algorithms::segmentation;
using namespace request_handling;
using qor::tessiv::testing::faceRegion;
using qor::tessiv::testing::inChildProcess;
using qor::tessiv::testing::storePhoto;
using qor::tessiv::testing::tag;
using qor::tessiv::testing::wholeImageRegion;

bool okay(std::unique_ptr<BaseResponse> const& response) {
  return dynamic_cast<OkayResponse const*>(response.get()) != nullptr;
}

// The text of what the handler throws for `request`.
std::string raised(std::unique_ptr<request_handler::IRequestHandler> const& handler,
                   BaseRequest const& request) {
  return qor::testing::errorText([&] { handler->handleRequest(request); });
}

// Validation answers come before any engine call: no engine runs here.
TEST(SearchHandlersTest, RefusedRequestsNeverReachTheEngine) {
  inChildProcess([] {
    HandlerLog log;
    HandlerRecords records;
    GetSimilarPhotosRequest similar;
    similar.setExamplePhotos(std::vector<int>{1});
    EXPECT_EQ(errorCodeOf(records.ready(2)->handleRequest(similar)), 3u);
    EXPECT_TRUE(log.hasError("search mode unknown: 0")) << log.errors();

    GetSimilarFacesRequest faces;
    EXPECT_EQ(errorCodeOf(records.ready(23)->handleRequest(faces)), 3u);
    EXPECT_TRUE(log.hasError("conjunction unknown: 0"));
    faces.setConjunction(2);
    EXPECT_EQ(errorCodeOf(records.ready(23)->handleRequest(faces)), 109u);

    FindDuplicatesRequest find;
    find.setThreshold(static_cast<DuplicatesThreshold>(6));
    EXPECT_EQ(errorCodeOf(records.ready(37)->handleRequest(find)), 3u);
    EXPECT_TRUE(log.hasError("handleRequest: unknown threshold: 6"));
    find.setThreshold(DuplicatesThreshold::EXACT);
    find.setUseAccurateAlgorithm(true);
    EXPECT_EQ(errorCodeOf(records.ready(37)->handleRequest(find)), 3u);
    find.setSearchPhotos({1, 2});
    find.setTimestamps({5});
    EXPECT_EQ(errorCodeOf(records.ready(37)->handleRequest(find)), 3u);
    EXPECT_TRUE(
        log.hasError("handleRequest: searchPhotos.size() != timestamps.size() (must be "
                     "equal if timestamps are present)"));

    FilterDuplicatesRequest filter;
    filter.setSearchPhotos({{1, 2, 3}, {4, 5}});
    filter.setPhotoPaths({{"a", "b", "c"}, {"d", "e", "f"}});
    EXPECT_EQ(errorCodeOf(records.ready(39)->handleRequest(filter)), 3u);
    EXPECT_TRUE(log.hasError("handleRequest: searchPhotos[1].size() != photoPaths[1].size()"));

    RefineDuplicatesRequest refine;
    refine.setSearchPhotos({{1}});
    refine.setThumbnailPaths({{"a"}});
    refine.setThreshold(static_cast<DuplicatesThreshold>(9));
    EXPECT_EQ(errorCodeOf(records.ready(38)->handleRequest(refine)), 3u);

    ClusterTimestampsRequest cluster;
    cluster.setSearchPhotos({1, 2});
    EXPECT_EQ(errorCodeOf(records.ready(40)->handleRequest(cluster)), 3u);

    GetAsyncTaskResultDuplicatesRequest fetch;
    fetch.setResultKind(3);
    EXPECT_EQ(raised(records.ready(41), fetch),
              "RequestHandlerGetAsyncTaskResultDuplicates: Unknown AsyncTaskDuplicatesType");
  });
}

// A distance limit that is not a number selects nothing meaningful; the
// searches that take one refuse it as a bad request before any engine call.
TEST(SearchHandlersTest, ANaNDistanceLimitIsRefused) {
  inChildProcess([] {
    HandlerLog log;
    HandlerRecords records;
    float const nan = std::numeric_limits<float>::quiet_NaN();
    GetSimilarPhotosRequest similar;
    similar.setSearchMode(1);
    similar.setExamplePhotos(std::vector<int>{1});
    similar.setDistanceLimit(nan);
    GetSimilarFacesRequest faces;
    faces.setConjunction(1);
    faces.setDistanceLimit(nan);
    GetPhotosByTextPromptRequest prompt;
    prompt.setText("dog");
    prompt.setDistanceLimit(nan);
    std::vector<std::pair<int, BaseRequest const*>> const requests = {
        {2, &similar}, {23, &faces}, {51, &prompt}};
    // The prompt handler makes its translator from the program's data.
    ASSERT_EQ(chdir(QOR_PROGRAM_FOLDER), 0);
    for (auto const& [type, request] : requests) {
      EXPECT_EQ(errorCodeOf(records.ready(type)->handleRequest(*request)), 3u) << type;
    }
    EXPECT_TRUE(log.hasError("handleRequest: distance limit is not a number")) << log.errors();
  });
}

TEST(SearchHandlersTest, WithoutAnEngine) {
  inChildProcess([] {
    HandlerRecords records;
    GetDistanceLimitsRequest limits;
    auto const answer = as<DistanceLimitsResponse>(records.ready(31)->handleRequest(limits));
    ASSERT_EQ(answer.distanceLimits().size(), 18u);
    for (DistanceLimitEntry const& entry : answer.distanceLimits()) EXPECT_EQ(entry.limit(), 0.0F);
    GetAsyncTaskStatusRequest status;
    status.setTaskId(1);
    EXPECT_EQ(errorCodeOf(records.ready(35)->handleRequest(status)), 7u);
    ClusterTimestampsRequest cluster;
    EXPECT_EQ(errorCodeOf(records.ready(40)->handleRequest(cluster)), 7u);
  });
}

class SearchHandlersEngineTest : public HandlerEngineTest {
 protected:
  std::string writeImage(std::string const& name, int width, int height) {
    std::string const path = folder.file(name);
    cv::imwrite(path, cv::Mat(height, width, CV_8UC3, cv::Scalar(90, 60, 30)));
    return path;
  }
};

TEST_F(SearchHandlersEngineTest, FaceRegionsOfOnePhotoAndOfSeveral) {
  inChildProcess([&] {
    startEngine();
    storePhoto({"file:///p/a.jpg",
                20,
                {{wholeImageRegion()},
                 {faceRegion(0, 0.6F, 0.1F, 0.2F)},
                 {faceRegion(1, 0.1F, 0.5F, 0.2F)},
                 {faceRegion(2, 0.0F, 0.0F, 0.2F, segmentation::FACE_REGION_1)}},
                handlerPlugins()});
    storePhoto({"file:///p/b.jpg",
                10,
                {{wholeImageRegion()}, {faceRegion(0, 0.3F, 0.3F, 0.1F)}},
                handlerPlugins()});
    storePhoto({"file:///p/c.jpg", 5, {{wholeImageRegion()}}, handlerPlugins()});

    GetPhotoFaceRegionsRequest none;
    none.setPhotoId(5);
    EXPECT_TRUE(
        as<FaceRegionsResponse>(records.ready(24)->handleRequest(none)).faceRegions().empty());

    GetPhotosFaceRegionsRequest several;
    several.setPhotoIds({20, 5, 10});
    auto const faces =
        as<PhotosFaceRegionsResponse>(records.ready(65)->handleRequest(several)).faceRegions();
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[0].photoId(), 10u);
    EXPECT_EQ(faces[1].photoId(), 20u);
    EXPECT_EQ(faces[2].photoId(), 20u);
    EXPECT_NEAR(faces[0].centerX(), 0.35F, 1e-6);
  });
}

TEST_F(SearchHandlersEngineTest, DrawingFaces) {
  inChildProcess([&] {
    startEngine();
    // A face in the middle of a 4000 x 3000 image: 0.4 to 0.6 wide.
    storePhoto({"file:///p/faces.jpg",
                7,
                {{wholeImageRegion()}, {faceRegion(0, 0.4F, 0.4F, 0.2F)}},
                handlerPlugins()});
    storePhoto({"file:///p/none.jpg", 8, {{wholeImageRegion()}}, handlerPlugins()});
    std::string const input = writeImage("in.png", 4000, 3000);
    DrawPhotoFaceRegionsRequest draw;
    draw.setPhotoId(7);
    draw.setInputImagePath(input);
    draw.setOutputImagePath(folder.file("out.jpg"));
    ASSERT_TRUE(okay(records.ready(26)->handleRequest(draw)));
    cv::Mat const drawn = cv::imread(folder.file("out.jpg"), cv::IMREAD_COLOR);
    ASSERT_EQ(drawn.cols, 4000);
    // The inner outline runs along x = 1600 from y = 1200 to 1800.
    cv::Vec3b const outline = drawn.at<cv::Vec3b>(1500, 1600);
    EXPECT_GT(outline[1], 200);
    EXPECT_LT(outline[0], 80);
    EXPECT_LT(outline[2], 80);
    cv::Vec3b const inside = drawn.at<cv::Vec3b>(1500, 2000);
    EXPECT_LT(inside[1], 100);

    draw.setPhotoId(8);
    draw.setOutputImagePath(folder.file("plain.jpg"));
    ASSERT_TRUE(okay(records.ready(26)->handleRequest(draw)));
    cv::Mat const plain = cv::imread(folder.file("plain.jpg"), cv::IMREAD_COLOR);
    EXPECT_EQ(plain.rows, 3000);
    EXPECT_LT(plain.at<cv::Vec3b>(1500, 1600)[1], 100);

    draw.setInputImagePath(folder.file("missing.png"));
    EXPECT_EQ(raised(records.ready(26), draw), "Could not open image");
    std::ofstream(folder.file("text.png")) << "not an image";
    draw.setInputImagePath(folder.file("text.png"));
    EXPECT_EQ(raised(records.ready(26), draw),
              "imdecode result is empty. File unsupported or damaged");
    // A failure leaves an existing target as it was and no file beside it.
    EXPECT_EQ(cv::imread(folder.file("plain.jpg")).rows, 3000);
    int files = 0;
    for (auto const& entry : std::filesystem::directory_iterator(folder.path())) {
      files += entry.path().filename().string().rfind(".plain.jpg", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(files, 0);
  });
}

// A photo id the engine did not know drew no faces, answered Okay and wrote
// a plain copy; it answers 103 and writes nothing.
TEST_F(SearchHandlersEngineTest, DrawingForAnUnknownPhotoWritesNothing) {
  inChildProcess([&] {
    startEngine();
    HandlerLog log;
    DrawPhotoFaceRegionsRequest draw;
    draw.setPhotoId(9);
    draw.setInputImagePath(writeImage("in.png", 40, 30));
    draw.setOutputImagePath(folder.file("out.jpg"));
    EXPECT_EQ(errorCodeOf(records.ready(26)->handleRequest(draw)), 103u);
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.jpg")));
    EXPECT_TRUE(log.hasError("getFileUrisByIds: Photo not initialized: customId 9"))
        << log.errors();
  });
}

// The drawing wrote in place over whatever the output path named, a live
// database file included.
TEST_F(SearchHandlersEngineTest, DrawingNeverReplacesALiveDatabaseOrAForeignFile) {
  inChildProcess([&] {
    startEngine();
    storePhoto({"file:///p/none.jpg", 8, {{wholeImageRegion()}}, handlerPlugins()});
    auto const before = std::filesystem::file_size(database);
    DrawPhotoFaceRegionsRequest draw;
    draw.setPhotoId(8);
    draw.setInputImagePath(writeImage("in.png", 40, 30));
    for (std::string const& target : {database, serverDatabase + "-wal"}) {
      draw.setOutputImagePath(target);
      EXPECT_NE(raised(records.ready(26), draw).find("live database"), std::string::npos);
    }
    EXPECT_EQ(std::filesystem::file_size(database), before);

    // Another client's choice of path replaced a link, a FIFO or another
    // user's file with the drawing, readable by every local user.
    std::filesystem::create_symlink(folder.file("elsewhere.jpg"), folder.file("link.jpg"));
    ASSERT_EQ(::mkfifo(folder.file("fifo.jpg").c_str(), 0600), 0);
    for (std::string const name : {"link.jpg", "fifo.jpg"}) {
      draw.setOutputImagePath(folder.file(name));
      EXPECT_NE(raised(records.ready(26), draw).find("not a regular file of this user"),
                std::string::npos)
          << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("elsewhere.jpg")));
    EXPECT_TRUE(std::filesystem::is_fifo(folder.file("fifo.jpg")));
    draw.setOutputImagePath(folder.file("drawn.jpg"));
    ASSERT_TRUE(okay(records.ready(26)->handleRequest(draw)));
    EXPECT_EQ(std::filesystem::status(folder.file("drawn.jpg")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  });
}

// Photo 5 shows a face on the right and one on the left; 6 one face like the
// left, 7 one like the right, 8 both.
TEST_F(SearchHandlersEngineTest, SimilarFacesByModeThroughTheEngine) {
  inChildProcess([&] {
    startEngine();
    std::vector<std::shared_ptr<segmentation::ImageRegion const>> faces5;
    auto const store = [&](unsigned long long id, std::vector<std::vector<float>> const& faces) {
      qor::tessiv::testing::StoredPhoto photo{
          "file:///p/" + std::to_string(id) + ".jpg", id, {{wholeImageRegion()}}, handlerPlugins()};
      for (std::size_t i = 0; i < faces.size(); ++i) {
        auto const face = faceRegion(static_cast<int>(i), 0.6F - 0.5F * static_cast<float>(i),
                                     0.01F * static_cast<float>(id), 0.2F);
        if (id == 5) faces5.push_back(face);
        photo.regions.push_back(
            {face, {}, {qor::tessiv::engine::FeatureResult("FaceIdentityExtractor", faces[i])}});
      }
      storePhoto(photo);
    };
    store(5, {{0, 1, 0, 0}, {1, 0, 0, 0}});
    store(6, {{1, 0.1F, 0, 0}});
    store(7, {{0, 1, 0.1F, 0}});
    store(8, {{1, 0.2F, 0, 0}, {0.1F, 1, 0, 0}});
    int const right = static_cast<int>(idOf(faces5[0]));
    int const left = static_cast<int>(idOf(faces5[1]));

    // Mode 2 without request regions: the photo's frontal faces, one pair
    // and one list each, by ascending region id.
    GetSimilarFacesRequest each;
    each.setConjunction(2);
    each.setLimit(2);
    each.setExamplePhotoIds({5});
    auto const perFace = as<SimilarFacesResponse>(records.ready(23)->handleRequest(each));
    std::map<int, std::vector<int>> const expected = {{right, {5, 7}}, {left, {5, 6}}};
    SimilarFacesResponse::Faces pairs;
    std::vector<std::vector<int>> groups;
    for (auto const& [region, photos] : expected) {
      pairs.emplace_back(5, region);
      groups.push_back(photos);
    }
    EXPECT_EQ(perFace.faces(), pairs);
    EXPECT_EQ(perFace.photoIdGroups(), groups);

    // Mode 1: no pairs, one list of the photos showing both faces.
    GetSimilarFacesRequest all;
    all.setConjunction(1);
    all.setExamplePhotoIds({5});
    auto const together = as<SimilarFacesResponse>(records.ready(23)->handleRequest(all));
    EXPECT_TRUE(together.faces().empty());
    EXPECT_EQ(together.photoIdGroups(), (std::vector<std::vector<int>>{{5, 8}}));
  });
}

TEST_F(SearchHandlersEngineTest, KeywordSearch) {
  inChildProcess([&] {
    startEngine();
    storePhoto({"file:///p/1.jpg", 1, {{wholeImageRegion(), {tag("a", 0.9F)}}}, handlerPlugins()});
    storePhoto({"file:///p/2.jpg", 2, {{wholeImageRegion(), {tag("b", 0.8F)}}}, handlerPlugins()});
    storePhoto({"file:///p/3.jpg",
                3,
                {{wholeImageRegion(), {tag("a", 0.7F), tag("c", 0.5F)}}},
                handlerPlugins()});
    storePhoto({"file:///p/4.jpg", 4, {{wholeImageRegion(), {tag("d", 0.7F)}}}, handlerPlugins()});
    GetPhotosByKeywordRequest request;
    request.setTags({"a", "b"});
    request.setTagMode(1);
    request.setExcludedTags({"c"});
    request.setLimit(10);
    auto const found = as<PhotosResponse>(records.ready(12)->handleRequest(request)).photoIds();
    EXPECT_EQ(std::set<int>(found.begin(), found.end()), (std::set<int>{1, 2}));
    request.setGetCount(true);
    request.setLimit(1);
    EXPECT_EQ(as<CountResponse>(records.ready(12)->handleRequest(request)).count(), 2u);
    // Any-keyword byte 2 is "all": no photo carries a and b.
    request.setGetCount(false);
    request.setTagMode(2);
    EXPECT_EQ(errorCodeOf(records.ready(12)->handleRequest(request)), 102u);
  });
}

// Some 1000 keywords made a condition deeper than SQLite takes (error 5),
// and more than the engine takes answered 1: every list the engine takes is
// searched, a longer one is refused as a bad request before the engine.
TEST_F(SearchHandlersEngineTest, KeywordListsAsLongAsTheEngineTakes) {
  inChildProcess([&] {
    startEngine();
    storePhoto({"file:///p/1.jpg", 1, {{wholeImageRegion(), {tag("a", 0.9F)}}}, handlerPlugins()});
    storePhoto({"file:///p/2.jpg", 2, {{wholeImageRegion(), {tag("b", 0.8F)}}}, handlerPlugins()});
    auto const names = [](std::size_t count, std::string const& last) {
      std::vector<std::string> list;
      for (std::size_t i = 1; i < count; ++i) list.push_back("k" + std::to_string(i));
      list.push_back(last);
      return list;
    };
    auto const search = [&](std::vector<std::string> const& tags,
                            std::vector<std::string> const& excluded, bool count) {
      GetPhotosByKeywordRequest request;
      request.setTags(tags);
      request.setTagMode(1);
      request.setExcludedTags(excluded);
      request.setLimit(10);
      request.setGetCount(count);
      return records.ready(12)->handleRequest(request);
    };
    struct Case {
      std::size_t tags;
      std::size_t excluded;
      std::vector<int> found;
    };
    for (Case const& c : {Case{1000, 0, {1}}, Case{0, 999, {1, 2}}, Case{999, 998, {1}}}) {
      auto const tags = c.tags == 0 ? std::vector<std::string>{} : names(c.tags, "a");
      auto const excluded = c.excluded == 0 ? std::vector<std::string>{} : names(c.excluded, "x");
      auto const found = as<PhotosResponse>(search(tags, excluded, false)).photoIds();
      EXPECT_EQ(std::set<int>(found.begin(), found.end()),
                std::set<int>(c.found.begin(), c.found.end()))
          << c.tags << " and " << c.excluded;
      EXPECT_EQ(as<CountResponse>(search(tags, excluded, true)).count(), c.found.size());
    }
    HandlerLog log;
    for (Case const& c : {Case{1001, 0, {}}, Case{0, 1000, {}}, Case{1000, 1, {}}}) {
      auto const tags = c.tags == 0 ? std::vector<std::string>{} : names(c.tags, "a");
      auto const excluded = c.excluded == 0 ? std::vector<std::string>{} : names(c.excluded, "x");
      for (bool const count : {false, true}) {
        EXPECT_EQ(errorCodeOf(search(tags, excluded, count)), 3u)
            << c.tags << " and " << c.excluded;
      }
    }
    EXPECT_TRUE(log.hasError("handleRequest: too many keywords: 1001 and 0 excluded"))
        << log.errors();
  });
}

TEST_F(SearchHandlersEngineTest, TimestampClusters) {
  inChildProcess([&] {
    startEngine();
    ClusterTimestampsRequest request;
    request.setSearchPhotos({1, 2, 3});
    request.setTimestamps({0, 10, 30});
    request.setThreshold(10.0F);
    EXPECT_EQ(as<ClusterPhotosSimpleResponse>(records.ready(40)->handleRequest(request)).clusters(),
              (std::vector<std::vector<int>>{{1, 2}}));
    request.setThreshold(9.5F);
    EXPECT_TRUE(as<ClusterPhotosSimpleResponse>(records.ready(40)->handleRequest(request))
                    .clusters()
                    .empty());
    ClusterTimestampsRequest empty;
    EXPECT_TRUE(as<ClusterPhotosSimpleResponse>(records.ready(40)->handleRequest(empty))
                    .clusters()
                    .empty());
  });
}

TEST_F(SearchHandlersEngineTest, UnknownTasks) {
  inChildProcess([&] {
    startEngine();
    GetAsyncTaskStatusRequest status;
    status.setTaskId(77);
    EXPECT_EQ(errorCodeOf(records.ready(35)->handleRequest(status)), 1u);
    CancelAsyncTaskRequest cancel;
    cancel.setTaskId(77);
    EXPECT_EQ(errorCodeOf(records.ready(36)->handleRequest(cancel)), 1u);
    GetAsyncTaskResultDuplicatesRequest fetch;
    fetch.setTaskId(77);
    fetch.setResultKind(1);
    EXPECT_EQ(errorCodeOf(records.ready(41)->handleRequest(fetch)), 1u);
  });
}

TEST_F(SearchHandlersEngineTest, BackupAndOptimize) {
  inChildProcess([&] {
    startEngine();
    HandlerLog log;
    BackupDatabaseRequest backup;
    backup.setSearchBackupPath(folder.file("search-copy.db"));
    backup.setBackendBackupPath(folder.file("backend-copy.db"));
    ASSERT_TRUE(okay(records.ready(34)->handleRequest(backup))) << log.errors();
    for (std::string const name : {"search-copy.db", "backend-copy.db"}) {
      std::ifstream file(folder.file(name), std::ios::binary);
      std::string header(15, '\0');
      file.read(header.data(), 15);
      EXPECT_EQ(header, "SQLite format 3") << name;
    }
    EXPECT_EQ(log.infoCount("RequestHandlerBackupDatabase: backup database done"), 1);

    // Existing copies of this user's are replaced, both halves alike (the
    // server's half used to fail on an existing file while the engine's
    // replaced it), and only once both new copies are whole.
    std::filesystem::resize_file(folder.file("search-copy.db"), 3);
    ASSERT_TRUE(okay(records.ready(34)->handleRequest(backup))) << log.errors();
    for (std::string const name : {"search-copy.db", "backend-copy.db"}) {
      EXPECT_EQ(qor::testing::RawDb(folder.file(name)).value("PRAGMA quick_check"), "ok") << name;
      // Backups were written readable by every local user.
      EXPECT_EQ(
          std::filesystem::status(folder.file(name)).permissions() & std::filesystem::perms::all,
          std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
          << name;
    }
    for (auto const& entry : std::filesystem::directory_iterator(folder.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".backup-"), std::string::npos)
          << entry.path();
    }
    EXPECT_FALSE(
        std::filesystem::exists(request_handler::BackupJournal::pathFor(*records.context.status)));

    // What is not a regular file of this user is never replaced: refused with
    // the file error before anything is written.
    std::filesystem::create_directory(folder.file("folder.db"));
    std::filesystem::create_symlink(folder.file("elsewhere.db"), folder.file("link.db"));
    ASSERT_EQ(::mkfifo(folder.file("fifo.db").c_str(), 0600), 0);
    for (std::string const name : {"folder.db", "link.db", "fifo.db"}) {
      backup.setSearchBackupPath(folder.file("search-fourth.db"));
      backup.setBackendBackupPath(folder.file(name));
      EXPECT_EQ(errorCodeOf(records.ready(34)->handleRequest(backup)), 200u) << name;
      backup.setSearchBackupPath(folder.file(name));
      backup.setBackendBackupPath(folder.file("backend-fourth.db"));
      EXPECT_EQ(errorCodeOf(records.ready(34)->handleRequest(backup)), 200u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("search-fourth.db")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("backend-fourth.db")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("elsewhere.db")));
    EXPECT_TRUE(std::filesystem::is_fifo(folder.file("fifo.db")));

    // A server that is stopping answers the exchange with a failure: the
    // backup completed all the same, so the answer was false.
    {
      std::lock_guard<std::mutex> lock(*records.context.statusMutex);
      records.context.status->setStatus(143);
    }
    backup.setSearchBackupPath(folder.file("search-late.db"));
    backup.setBackendBackupPath(folder.file("backend-late.db"));
    EXPECT_NE(errorCodeOf(records.ready(34)->handleRequest(backup)), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder.file("search-late.db")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("backend-late.db")));
    {
      std::lock_guard<std::mutex> lock(*records.context.statusMutex);
      records.context.status->setStatus(0);
    }

    // Equal paths and live database paths: refused before anything is written.
    std::string const shared = folder.file("shared.db");
    backup.setSearchBackupPath(shared);
    backup.setBackendBackupPath(folder.path().string() + "/./shared.db");
    EXPECT_EQ(errorCodeOf(records.ready(34)->handleRequest(backup)), 3u);
    EXPECT_FALSE(std::filesystem::exists(shared));
    auto const size = std::filesystem::file_size(database);
    backup.setSearchBackupPath(folder.file("third.db"));
    backup.setBackendBackupPath(database);
    EXPECT_EQ(errorCodeOf(records.ready(34)->handleRequest(backup)), 3u);
    EXPECT_FALSE(std::filesystem::exists(folder.file("third.db")));
    EXPECT_EQ(std::filesystem::file_size(database), size);

    OptimizeDatabaseRequest optimize;
    EXPECT_TRUE(okay(records.ready(9)->handleRequest(optimize)));
    EXPECT_EQ(log.infoCount("RequestHandlerOptimizeDatabase: optimize database"), 1);
    EXPECT_EQ(log.infoCount("RequestHandlerOptimizeDatabase: optimize database done"), 1);
  });
}

// A backup into a folder where other users may rename and create entries
// wrote the server's copy by the name of its temporary: a symbolic link put in
// its place received the copy, readable by everybody, in a folder of that
// user's choice.
TEST_F(SearchHandlersEngineTest, ALinkPutInPlaceOfATemporaryReceivesNothing) {
  inChildProcess([&] {
    startEngine();
    std::filesystem::path const shared = folder.path() / "shared";
    std::filesystem::path const elsewhere = folder.path() / "elsewhere";
    std::filesystem::create_directory(shared);
    std::filesystem::create_directory(elsewhere);
    std::filesystem::permissions(shared, std::filesystem::perms::all);
    // The server's own copy: the engine's is taken care of by the engine.
    qor::testing::LinkSwapper swapper(shared, elsewhere, ".search-copy.db.backup-");
    BackupDatabaseRequest backup;
    backup.setSearchBackupPath((shared / "search-copy.db").string());
    backup.setBackendBackupPath((shared / "backend-copy.db").string());
    std::unique_ptr<BaseResponse> answer;
    {
      // The handler logs where each copy goes just before writing it.
      qor::testing::LogHook const racer("log", [&](std::string const&) { swapper.swap(); });
      answer = records.ready(34)->handleRequest(backup);
    }
    EXPECT_EQ(swapper.swaps(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    // Nor does the link become the backup.
    for (char const* target : {"search-copy.db", "backend-copy.db"}) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(shared / target)))
          << target;
    }
    for (auto const& entry : std::filesystem::directory_iterator(shared)) {
      EXPECT_TRUE(entry.path().filename().string().rfind("moved-", 0) == 0) << entry.path();
      EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
          << entry.path();
    }
    EXPECT_EQ(errorCodeOf(answer), 200u);
  });
}

// A backup killed midway left its hidden temporaries for good.
TEST(BackupJournalTest, TheCopiesOfAnUnfinishedBackupGoAtTheNextStart) {
  qor::testing::TempFolder folder;
  std::filesystem::create_directory(folder.file("backups"));
  std::string const journalPath = folder.file("journal");
  std::string const search = folder.file("backups/.search.db.backup-1-0-7");
  std::string const backend = folder.file("backups/.backend.db.backup-1-1-8");
  request_handler::BackupJournal const journal(journalPath);
  ASSERT_TRUE(journal.add({search, backend}));
  for (std::string const& path : {search, search + "-journal", backend,
                                  folder.file("backups/..backend.db.backup-1-1-8.backup-1-2-9")}) {
    qor::testing::writeFile(path, "partial");
  }
  qor::testing::writeFile(folder.file("backups/backend.db"), "earlier backup");
  std::filesystem::create_directory(folder.file("backups/..search.db.backup-1-0-7.backup-x"));
  request_handler::BackupJournal(journalPath).removeLeftovers();
  std::vector<std::string> left;
  for (auto const& entry : std::filesystem::directory_iterator(folder.file("backups"))) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"..search.db.backup-1-0-7.backup-x", "backend.db"}));
  EXPECT_FALSE(std::filesystem::exists(journalPath));

  // A finished backup takes its names off the list.
  ASSERT_TRUE(journal.add({search}));
  ASSERT_TRUE(journal.add({backend}));
  journal.remove({search});
  EXPECT_EQ(qor::testing::readFile(journalPath), backend + "\n");
  journal.remove({backend});
  EXPECT_FALSE(std::filesystem::exists(journalPath));
}

// Photos by colour on the whole-image descriptors: 12 and its near copy 7,
// 30 at cosine distance 0.4 and 40 far off.
class SimilarPhotosEngineTest : public SearchHandlersEngineTest {
 protected:
  void storeColours() {
    auto plugins = handlerPlugins();
    plugins.push_back({"ColorHistogramExtractor", {1, 0}});
    for (auto const& [id, descriptor] : std::vector<std::pair<int, std::vector<float>>>{
             {12, {1, 0, 0, 0}}, {7, {1, 0, 0, 0}}, {30, {0.6F, 0.8F, 0, 0}}, {40, {0, 0, 1, 0}}}) {
      storePhoto({"file:///p/" + std::to_string(id) + ".jpg",
                  static_cast<unsigned long long>(id),
                  {{wholeImageRegion(),
                    {},
                    {qor::tessiv::engine::FeatureResult("ColorHistogramExtractor", descriptor)}}},
                  plugins});
    }
  }
  std::vector<int> similar(GetSimilarPhotosRequest::ExamplePhotos const& examples,
                           float distanceLimit = -1.0F) {
    GetSimilarPhotosRequest request;
    request.setSearchMode(2);
    request.setLimit(10);
    request.setDistanceLimit(distanceLimit);
    request.setExamplePhotos(examples);
    return as<PhotosResponse>(records.ready(2)->handleRequest(request)).photoIds();
  }
};

TEST_F(SimilarPhotosEngineTest, ByColourTheExampleComesFirstThenItsNearCopy) {
  inChildProcess([&] {
    auto settings = standInSettings();
    settings.pluginParameters["ColorHistogramExtractor"]["DESCRIPTOR"] = "0.6 0.8 0 0";
    startEngine(settings);
    storeColours();
    EXPECT_EQ(similar(std::vector<int>{12}), (std::vector<int>{12, 7, 30, 40}));
    EXPECT_EQ(similar(std::vector<int>{7}), (std::vector<int>{7, 12, 30, 40}));
    // The measure halves the cosine distance: 30 lies at 0.2, 40 at 0.5.
    EXPECT_EQ(similar(std::vector<int>{7}, 0.3F), (std::vector<int>{7, 12, 30}));
    // An infinite limit acted as 0, which only the example's exact copies pass.
    EXPECT_EQ(similar(std::vector<int>{7}, std::numeric_limits<float>::infinity()),
              (std::vector<int>{7, 12, 30, 40}));
    // A plain path goes to the engine as the file URI of a photo to analyse;
    // the stand-in extractor gives it the descriptor of 30.
    std::string const path = folder.file("example.png");
    cv::imwrite(path, cv::Mat(300, 300, CV_8UC3, cv::Scalar(90, 60, 30)));
    auto const byPath = similar(std::vector<std::string>{path});
    ASSERT_EQ(byPath.size(), 4u);
    EXPECT_EQ(byPath[0], 30);
    EXPECT_EQ(std::set<int>(byPath.begin() + 1, byPath.begin() + 3), (std::set<int>{7, 12}));
    EXPECT_EQ(byPath[3], 40);
    EXPECT_EQ(similar(std::vector<std::string>{api::pathToFileUri(path)}, 0.1F),
              (std::vector<int>{30}));
  });
}

// The test encoder reads a prompt of numbers as its descriptor, so the
// ranking shows the text the engine received.
class TextPromptEngineTest : public SearchHandlersEngineTest {
 protected:
  // Starts the engine with that encoder in the program folder, where the
  // prompt handler finds its translator, and stores photos of the given
  // scene descriptors.
  void startWithScenes(std::vector<std::pair<int, std::vector<float>>> const& scenes) {
    ASSERT_EQ(chdir(QOR_PROGRAM_FOLDER), 0);
    auto settings = standInSettings();
    settings.textEncoders = {"CoreTestTextEncoder"};
    settings.textEncoderAssignments = {{"SceneEmbeddingExtractor", "CoreTestTextEncoder"}};
    startEngine(settings);
    auto plugins = handlerPlugins();
    plugins.push_back({"SceneEmbeddingExtractor", {1, 0}});
    for (auto const& [id, descriptor] : scenes) {
      storePhoto({"file:///p/" + std::to_string(id) + ".jpg",
                  static_cast<unsigned long long>(id),
                  {{wholeImageRegion(),
                    {},
                    {qor::tessiv::engine::FeatureResult("SceneEmbeddingExtractor", descriptor)}}},
                  plugins});
    }
  }
};

TEST_F(TextPromptEngineTest, TextPromptsReachTheEngineAsTypedOrTranslated) {
  inChildProcess([&] {
    startWithScenes({{1, {1, 0, 0, 0}}, {2, {1, 1, 0, 0}}, {3, {0, 0, 1, 0}}});
    auto handler = records.ready(51);
    GetPhotosByTextPromptRequest request;
    request.setLimit(10);
    request.setText("1 0.1 0 0");
    EXPECT_EQ(as<PhotosResponse>(handler->handleRequest(request)).photoIds(),
              (std::vector<int>{1, 2, 3}));
    // German goes through the translator, which passes numbers on unchanged.
    request.setLanguage(2);
    request.setText("0 0 1 0");
    request.setDistanceLimit(0.01F);
    EXPECT_EQ(as<PhotosResponse>(handler->handleRequest(request)).photoIds(),
              (std::vector<int>{3}));
    request.setSearchPhotoIds({1, 2});
    EXPECT_EQ(errorCodeOf(handler->handleRequest(request)), 102u);
    // An infinite limit acted as 0; it passes every photo.
    request.setSearchPhotoIds({});
    request.setDistanceLimit(std::numeric_limits<float>::infinity());
    std::vector<int> const all = as<PhotosResponse>(handler->handleRequest(request)).photoIds();
    EXPECT_EQ(std::set<int>(all.begin(), all.end()), (std::set<int>{1, 2, 3}));
  });
}

// A 10 MB prompt held a worker for seconds in the tokenizers; German prompts
// the translator found too long answered 1 while English ones were cut
// silently. Up to the documented length both languages are searched, beyond
// it both are refused as bad requests at once.
TEST_F(TextPromptEngineTest, PromptsLongerThanTheCapAreRefusedInBothLanguages) {
  inChildProcess([&] {
    startWithScenes({{1, {1, 0, 0, 0}}});
    auto handler = records.ready(51);
    HandlerLog log;
    for (int const language : {1, 2}) {
      GetPhotosByTextPromptRequest request;
      request.setLimit(10);
      request.setLanguage(language);
      std::string const numbers = "1 0 0 0";
      request.setText(numbers +
                      std::string(request_handler::MAX_PROMPT_LENGTH - numbers.size(), ' '));
      EXPECT_EQ(as<PhotosResponse>(handler->handleRequest(request)).photoIds(), std::vector<int>{1})
          << language;
      for (std::size_t const length :
           {request_handler::MAX_PROMPT_LENGTH + 1, std::size_t{10} << 20}) {
        request.setText(std::string(length, 'a'));
        EXPECT_EQ(errorCodeOf(handler->handleRequest(request)), 3u) << language << " " << length;
      }
    }
    EXPECT_TRUE(log.hasError("handleRequest: prompt too long: 251 bytes, at most 250"))
        << log.errors();
  });
}

// Limits whose value names feature, engine level, bit codes and application:
// feature × 10 + (text 4) + wire level (restrictive 1 … loose 3) + (codes 0.5).
TEST_F(SearchHandlersEngineTest, DistanceLimitsComeFromTheEnginesThresholds) {
  inChildProcess([&] {
    auto settings = standInSettings();
    auto const write = [&](std::string const& feature, int base) {
      auto const group = [&](char const* element, char const* codes, float offset) {
        std::string text = std::string("  <") + element +
                           (codes ? std::string(" bitcodes=\"") + codes + "\"" : "") + ">\n";
        char const* const levels[] = {"loose", "default", "restrictive"};
        for (int level = 1; level <= 3; ++level) {
          text += std::string("    <distance_limit level=\"") + levels[level - 1] + "\">" +
                  qor::independent::fixedText(base * 10 + 4 - level + offset, 1) +
                  "</distance_limit>\n";
        }
        return text + "  </" + element + ">\n";
      };
      std::string const path = folder.file(feature + "-thresholds.xml");
      std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<thresholds xmlns=\"urn:qor:tessiv:thresholds\">\n"
                          << group("retrieval_distance_limits", "false", 0.0F)
                          << group("retrieval_distance_limits", "true", 0.5F)
                          << group("text_retrieval_distance_limits", "false", 4.0F)
                          << group("text_retrieval_distance_limits", "true", 4.5F)
                          << group("clustering_distance_limits", nullptr, 0.0F)
                          << "  <retrieval_re_sort_threshold>0.5</retrieval_re_sort_threshold>\n"
                             "</thresholds>\n";
      settings.thresholdsFiles[feature] = path;
    };
    write("SceneEmbeddingExtractor", 1);
    write("ColorHistogramExtractor", 2);
    write("FaceIdentityExtractor", 3);
    startEngine(settings);
    GetDistanceLimitsRequest request;
    auto const answer = as<DistanceLimitsResponse>(records.ready(31)->handleRequest(request));
    using F = SimilaritySearchFeature;
    // clang-format off
    std::vector<DistanceLimitEntry> const expected = {
        {F::SCENE_EMBEDDING, false, 1, 11.0F}, {F::SCENE_EMBEDDING, true, 1, 11.5F},
        {F::SCENE_EMBEDDING, false, 2, 12.0F}, {F::SCENE_EMBEDDING, true, 2, 12.5F},
        {F::SCENE_EMBEDDING, false, 3, 13.0F}, {F::SCENE_EMBEDDING, true, 3, 13.5F},
        {F::COLOR_HISTOGRAM, false, 1, 21.0F}, {F::COLOR_HISTOGRAM, true, 1, 21.5F},
        {F::COLOR_HISTOGRAM, false, 2, 22.0F}, {F::COLOR_HISTOGRAM, true, 2, 22.5F},
        {F::COLOR_HISTOGRAM, false, 3, 23.0F}, {F::COLOR_HISTOGRAM, true, 3, 23.5F},
        {F::FACE_IDENTITY,   false, 1, 31.0F}, {F::FACE_IDENTITY,   false, 2, 32.0F},
        {F::FACE_IDENTITY,   false, 3, 33.0F},
        {F::TEXT_PROMPT,     false, 1, 15.0F}, {F::TEXT_PROMPT,     false, 2, 16.0F},
        {F::TEXT_PROMPT,     false, 3, 17.0F}};
    // clang-format on
    EXPECT_EQ(answer.distanceLimits(), expected);
  });
}

// Duplicate searches run as engine tasks, fetched through their handlers.
class DuplicateTasksTest : public SearchHandlersEngineTest {
 protected:
  // The task's progress once its status request says it has finished; -1
  // when it does not finish.
  int progressWhenFinished(std::uint32_t taskId) {
    GetAsyncTaskStatusRequest status;
    status.setTaskId(taskId);
    auto const answer = [&] {
      return as<AsyncTaskStatusResponse>(records.ready(35)->handleRequest(status));
    };
    if (!eventually([&] { return answer().status() == AsyncTaskStatus::FINISHED; })) return -1;
    return answer().progress();
  }
  std::string writeBytes(std::string const& name, std::string const& bytes) {
    qor::testing::writeFile(folder.file(name), bytes);
    return folder.file(name);
  }
};

TEST_F(DuplicateTasksTest, FilteringKeepsByteIdenticalFilesFetchedOnce) {
  inChildProcess([&] {
    startEngine();
    FilterDuplicatesRequest filter;
    filter.setSearchPhotos({{1, 2, 3}});
    filter.setPhotoPaths(
        {{writeBytes("1.jpg", "same"), writeBytes("2.jpg", "same"), writeBytes("3.jpg", "other")}});
    auto const started = as<AsyncTaskIdResponse>(records.ready(39)->handleRequest(filter));
    ASSERT_EQ(progressWhenFinished(started.taskId()), 100);
    GetAsyncTaskResultDuplicatesRequest fetch;
    fetch.setTaskId(started.taskId());
    fetch.setResultKind(3);
    EXPECT_EQ(raised(records.ready(41), fetch),
              "RequestHandlerGetAsyncTaskResultDuplicates: Unknown AsyncTaskDuplicatesType");
    fetch.setResultKind(2);
    auto const groups = as<ClusterPhotosSimpleResponse>(records.ready(41)->handleRequest(fetch));
    EXPECT_EQ(groups.clusters(), (std::vector<std::vector<int>>{{1, 2}}));
    EXPECT_EQ(errorCodeOf(records.ready(41)->handleRequest(fetch)), 1u);
  });
}

// The fast search compares the colour descriptors' codes; the codes go in
// as the mapper would have stored them: 1 and 2 share theirs, 3 differs.
TEST_F(DuplicateTasksTest, ExactFastSearchFindsTheSharedCodeOnceFetched) {
  inChildProcess([&] {
    std::string const table = startEngineWithMapper(standInSettings(), "ColorHistogramExtractor");
    auto photoPlugins = handlerPlugins();
    photoPlugins.push_back({"ColorHistogramExtractor", {1, 0}});
    for (auto const& [id, code] : std::vector<std::pair<int, std::string>>{
             {1, "0F0F0F0F"}, {2, "0F0F0F0F"}, {3, "F0F0F0F0"}}) {
      std::string const uri = "file:///p/" + std::to_string(id) + ".jpg";
      storePhoto({uri,
                  static_cast<unsigned long long>(id),
                  {{wholeImageRegion(),
                    {},
                    {qor::tessiv::engine::FeatureResult("ColorHistogramExtractor", {1, 0, 0, 0})}}},
                  photoPlugins});
      db().exec("INSERT INTO " + table + "_bitcodes SELECT id, " + regionIdOf(wholeImageRegion()) +
                ", x'" + code + "' FROM images WHERE file_uri = '" + uri + "';");
    }
    FindDuplicatesRequest find;
    find.setThreshold(DuplicatesThreshold::EXACT);
    find.setSearchPhotos({1, 2, 3});
    auto const started = as<AsyncTaskIdResponse>(records.ready(37)->handleRequest(find));
    ASSERT_EQ(progressWhenFinished(started.taskId()), 100);
    GetAsyncTaskResultDuplicatesRequest fetch;
    fetch.setTaskId(started.taskId());
    fetch.setResultKind(1);
    auto const groups = as<ClusterPhotosSimpleResponse>(records.ready(41)->handleRequest(fetch));
    EXPECT_EQ(groups.clusters(), (std::vector<std::vector<int>>{{1, 2}}));
    EXPECT_EQ(errorCodeOf(records.ready(41)->handleRequest(fetch)), 1u);
  });
}

// The translator "de_en" of the text-processing library, from the data
// folder the build writes beside the programs.
TEST(TextPromptHandlerTest, OneTranslatorForAllHandlersWhileAnyLives) {
  inChildProcess([] {
    ASSERT_EQ(chdir(QOR_PROGRAM_FOLDER), 0);
    HandlerLog log;
    HandlerRecords records;
    auto const available = [] {
      auto const keys = qor::nlp::Manager::instance().getAvailableTranslators();
      return std::find(keys.begin(), keys.end(), "de_en") != keys.end();
    };
    auto first = records.ready(51);
    auto second = records.ready(51);
    EXPECT_TRUE(available());
    EXPECT_EQ(log.infoCount("RequestHandlerGetPhotosByTextPrompt: Initialized text prompt "
                            "translators: [de_en]"),
              1);
    GetPhotosByTextPromptRequest request;
    request.setText("Hund");
    request.setLanguage(3);
    EXPECT_EQ(raised(second, request),
              "RequestHandlerGetPhotosByTextPrompt::handleRequest: unknown language: \"3\"");
    first.reset();
    EXPECT_TRUE(available());
    second.reset();
    EXPECT_FALSE(available());
    // A handler made afterwards finds no translator: German is refused, English
    // goes on to the engine (not started here: 7).
    auto late = records.ready(51);
    request.setLanguage(2);
    EXPECT_EQ(errorCodeOf(late->handleRequest(request)), 1u);
    EXPECT_TRUE(log.hasError("translator is not available: de_en")) << log.errors();
    request.setLanguage(1);
    EXPECT_EQ(errorCodeOf(late->handleRequest(request)), 7u);
  });
}

}  // namespace
}  // namespace qor::lrplugin::testing
