// Registration, completion, deregistration, file moves and region rotation
// through the handler, on real photo files and the test plug-ins.

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "EngineFixture.hpp"
#include "StoredPhotos.hpp"
#include "qor/tessiv/engine/core/RegionRotation.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesInDirectoryReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/UpdatedRegionsReply.hpp"
#include "qor/tessiv/engine/messages/requests/CompleteImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/DeregisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesInDirectoryRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RotateRegionsForImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUriRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateImagesRequest.hpp"
#include "qor/testing/Environment.hpp"
#include "qor/testing/Files.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using engine::Directory;
using engine::RegisteredImage;
using engine::UnregisteredImage;

// Runs registration end to end: each test starts the engine with chosen settings, then writes
// photo files into the fixture's folder or stores rows directly. It sends registration,
// completion, update, move, deregistration or rotation requests through the handler and checks the
// reply statuses, the database rows read back with SQL and the captured log lines. The fixture
// adds settings with one segmenter, extractor and tagger, a one-request registration that returns
// statuses keyed by file URI, and a decoder for the stored thumbnail. Calling start or
// freshDatabase inside a test changes the settings or clears the photos midway. The
// RegionRotationTest cases call the rotation functions directly, without an engine.
class RegistrationTest : public EngineTest {
 protected:
  // minimumImageDimension is 50, and the 40x40 photos of later tests fall below it. The thumbnails
  // flag is the one setting callers vary.
  EngineSettings analysisSettings(bool thumbnails = true) const {
    EngineSettings s = settings();
    s.segmenters = {"WholeImageSegmenter"};
    s.featureTypes = {"UnitTestExtractor"};
    s.automatedTaggers = {"UnitTestTagger"};
    s.thumbnails = thumbnails;
    s.minimumImageDimension = 50;
    return s;
  }

  std::string photo(std::string const& name, int width, int height) {
    return writePhoto(folder.file(name), width, height);
  }

  // The status of each photo, registered in one request.
  ImagesStatusReply::StatusByFileUri registerPhotos(std::deque<UnregisteredImage> const& images,
                                                    bool analyze = true) {
    RegisterImagesRequest request(images);
    request.setAnalyze(analyze);
    // The reply keys each photo's status by the file URI the engine stored, which need not be the
    // spelling that was sent.
    return as<ImagesStatusReply>(send(request)).imagesStatus();
  }
  engine::Status registerOne(std::string const& uri, bool analyze = true) {
    return registerPhotos({UnregisteredImage(uri)}, analyze).at(uri);
  }

  // The stored thumbnail of the photo, decoded.
  cv::Mat thumbnail(std::string const& uri) const {
    // SQLite's hex() gives two hex digits per byte, and the loop turns each pair back into a byte,
    // ignoring an odd trailing digit. An empty result yields an empty Mat instead of a decode
    // call.
    std::string const hex = value(
        "SELECT hex(thumbnail_data) FROM thumbnails JOIN images ON images.id = image_id WHERE "
        "file_uri = '" +
        uri + "'");
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes.empty() ? cv::Mat() : cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  }
  // Returns the count as the text that value() gives, so tests compare against strings such as
  // "1".
  std::string count(std::string const& sql) const { return value("SELECT count(*) " + sql); }
};

TEST_F(RegistrationTest, AnAnalysedPhotoStoresRegionTagDescriptorAndThumbnail) {
  start(analysisSettings());
  std::string const uri = photo("a.jpg", 300, 200);
  engine::Status const status = registerOne(uri);
  EXPECT_EQ(status.statusCode, 0U) << status.description;
  EXPECT_EQ(value("SELECT analysis_status FROM images WHERE file_uri = '" + uri + "'"), "1");
  // One relation, because only the whole-image segmenter is configured, so the photo's whole-image
  // region is its only region.
  EXPECT_EQ(count("FROM region_relations"), "1");
  EXPECT_EQ(value("SELECT annotation FROM annotations JOIN annotation_relations ON "
                  "annotations.id = annotation_id"),
            "unittest");
  EXPECT_EQ(count("FROM UnitTestExtractor_descriptors"), "1");
  // Both photos come out 150 wide with the ratio kept: 300x200 gives 150x100, and the 100x50 photo
  // below gives 150x75. So a smaller photo is enlarged.
  cv::Mat const small = thumbnail(uri);
  EXPECT_EQ(small.cols, 150);
  EXPECT_EQ(small.rows, 100);

  std::string const narrow = photo("b.jpg", 100, 50);
  EXPECT_EQ(registerOne(narrow).statusCode, 0U);
  EXPECT_EQ(thumbnail(narrow).size(), cv::Size(150, 75));
}

TEST_F(RegistrationTest, WithoutThumbnailsNoneIsStored) {
  start(analysisSettings(/*thumbnails=*/false));
  std::string const uri = photo("a.jpg", 300, 200);
  EXPECT_EQ(registerOne(uri).statusCode, 0U);
  // Counting only rows that have data makes the check hold whether no thumbnail row is written or
  // an empty one is.
  EXPECT_EQ(count("FROM thumbnails WHERE length(thumbnail_data) > 0"), "0");
}

TEST_F(RegistrationTest, RefusalsAndLoadingFailuresBecomeThePhotosStatus) {
  start(analysisSettings());
  std::string const uri = photo("a.jpg", 300, 200);
  ASSERT_EQ(registerOne(uri).statusCode, 0U);
  engine::Status const again = registerOne(uri);
  EXPECT_EQ(again.statusCode, 102U);
  EXPECT_EQ(again.description,
            "RequestHandler: RegisterImagesRequest: canceled. Image already exists.");

  std::string const missing = "file://" + folder.file("missing.jpg");
  engine::Status const unreadable = registerOne(missing);
  EXPECT_EQ(unreadable.statusCode, 103U);
  EXPECT_EQ(unreadable.description.rfind("RequestHandler: RegisterImagesRequest:", 0), 0U);
  EXPECT_EQ(value("SELECT error_code FROM error_images WHERE file_uri = '" + missing + "'"), "1");

  std::string const tiny = photo("tiny.jpg", 40, 40);
  EXPECT_EQ(registerOne(tiny).statusCode, 111U);
  // A photo refused for its size is not recorded in error_images, unlike the unreadable file
  // above.
  EXPECT_EQ(count("FROM error_images WHERE file_uri = '" + tiny + "'"), "0");
}

TEST_F(RegistrationTest, AKnownFileUnderANewCustomIdAlreadyExists) {
  // The new id counted as registered through the file, was then looked up
  // for completion and found nowhere: 106 "Image not registered".
  start(analysisSettings());
  std::string const uri = photo("a.jpg", 300, 200);
  UnregisteredImage first(uri);
  first.setCustomId(5ULL);
  ASSERT_EQ(as<ImagesStatusReply>(send(RegisterImagesRequest(std::deque<UnregisteredImage>{first})))
                .imagesStatusCustomId()
                .at(5)
                .statusCode,
            0U);
  UnregisteredImage renamed(uri);
  renamed.setCustomId(6ULL);
  // With and without autocomplete, the same file under another custom id is refused with 102, and
  // only the first id stays stored.
  for (bool const autocomplete : {false, true}) {
    SCOPED_TRACE(autocomplete ? "completing" : "not completing");
    RegisterImagesRequest request(std::deque<UnregisteredImage>{renamed});
    request.setAutocomplete(autocomplete);
    engine::Status const status = as<ImagesStatusReply>(send(request)).imagesStatusCustomId().at(6);
    EXPECT_EQ(status.statusCode, 102U);
    EXPECT_EQ(status.description,
              "RequestHandler: RegisterImagesRequest: canceled. Image already exists.");
  }
  EXPECT_EQ(rows("SELECT custom_id FROM images"), (std::vector<std::string>{"5"}));
}

TEST_F(RegistrationTest, AnUndecodableFileIsRecordedAsWhatHappenedToIt) {
  // These were stored as kind 4 (an unsupported pixel type), which the host
  // is told as "no error".
  start(analysisSettings());
  std::vector<unsigned char> huge;
  cv::imencode(".png", cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(9)), huge);
  // Bytes 16 to 23 of a PNG are the width and height fields of its header. The loop rewrites them
  // while the 4x4 image's pixel data stays, so the declared size and the data disagree.
  for (std::size_t i = 16; i < 24; ++i) huge[i] = i % 4 == 0 ? 0x00 : 0x80;  // 8 M x 8 M pixels
  qor::testing::writeFile(folder.file("huge.png"), huge);
  // A zero-byte file, which cannot be decoded as any image.
  qor::testing::writeFile(folder.file("empty.jpg"), std::string_view());
  struct Case {
    std::string uri;
    unsigned status;
    char const* kind;
  };
  std::string const base = "file://" + folder.path().string();
  // Each case is registered alone, and its error_images row is looked up by the exact URI sent.
  // The two undecodable files share status 110 and kind 2, while the URI whose percent escape is
  // not two hex digits gets 103 and kind 1.
  for (Case const& c : {Case{base + "/empty.jpg", 110, "2"}, Case{base + "/huge.png", 110, "2"},
                        Case{base + "/bad%zzescape.jpg", 103, "1"}}) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(registerOne(c.uri).statusCode, c.status);
    EXPECT_EQ(value("SELECT error_code FROM error_images WHERE file_uri = '" + c.uri + "'"),
              c.kind);
  }
}

TEST_F(RegistrationTest, EachPhotoThatFailsLeavesOneLogLine) {
  // A failed registration was told only to the caller: no log named the
  // photo or why it failed.
  start(analysisSettings());
  std::string const good = photo("a.jpg", 300, 200);
  std::string const missing = "file://" + folder.file("missing.jpg");
  std::string const tiny = photo("tiny.jpg", 40, 40);
  LogCapture log;
  // All three photos go in one request, so the lines have to be written per photo rather than once
  // per request.
  auto const statuses = registerPhotos(
      {UnregisteredImage(good), UnregisteredImage(missing), UnregisteredImage(tiny)});
  for (std::string const& uri : {missing, tiny}) {
    engine::Status const& status = statuses.at(uri);
    // The expected line is built from the reply's own code and description, so the log must repeat
    // exactly what the caller was told, including the quotes around the URI and the trailing
    // newline.
    std::string const line = "RequestHandler: RegisterImagesRequest: not registered: \"" + uri +
                             "\" status " + std::to_string(status.statusCode) + ": " +
                             status.description + "\n";
    EXPECT_NE(log.text().find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.text().find("not registered: \"" + good), std::string::npos);
}

TEST_F(RegistrationTest, AnErrorImageKeepsTheCustomIdOfItsPhoto) {
  // Completion and update read the file under its URI alone, so the error
  // image of a photo that went away was stored with custom id 0.
  struct Case {
    char const* route;
    bool analyzedFirst;
  };
  // The completion route registers without analysis and the update route with it. Each case starts
  // from a fresh database and a newly written file.
  for (Case const& c : {Case{"completion", false}, Case{"update", true}}) {
    SCOPED_TRACE(c.route);
    freshDatabase();
    start(analysisSettings());
    std::string const uri = photo("gone.jpg", 300, 200);
    UnregisteredImage image(uri);
    image.setCustomId(41ULL);
    RegisterImagesRequest registration(std::deque<UnregisteredImage>{image});
    registration.setAnalyze(c.analyzedFirst);
    ASSERT_EQ(as<ImagesStatusReply>(send(registration)).imagesStatusCustomId().at(41).statusCode,
              0U);
    // Deleting the file makes the later read fail, so completion or update has to record an error
    // image.
    std::filesystem::remove(folder.file("gone.jpg"));
    std::deque<RegisteredImage> const again{RegisteredImage(uri, 41ULL)};
    if (c.analyzedFirst) {
      send(UpdateImagesRequest(again));
    } else {
      send(CompleteImagesRequest(again));
    }
    // The row keeps custom id 41 next to error code 1; rows gives each row's columns joined by
    // '|'.
    EXPECT_EQ(rows("SELECT custom_id, error_code FROM error_images WHERE file_uri = '" + uri + "'"),
              (std::vector<std::string>{"41|1"}));
  }
}

TEST_F(RegistrationTest, WithoutAnalysisTheFileIsNotReadAndOnlyTheWholeImageIsStored) {
  start(analysisSettings());
  std::string const missing = "file://" + folder.file("missing.jpg");
  // The file does not exist, yet registration without analysis succeeds. It leaves analysis_status
  // 0, stores only the whole-image region and records no error image, since the file is never
  // opened.
  EXPECT_EQ(registerOne(missing, /*analyze=*/false).statusCode, 0U);
  EXPECT_EQ(value("SELECT analysis_status FROM images WHERE file_uri = '" + missing + "'"), "0");
  EXPECT_EQ(count("FROM region_relations"), "1");
  EXPECT_EQ(count("FROM error_images"), "0");
}

TEST_F(RegistrationTest, CompletionRunsOnlyWhatIsMissing) {
  start(analysisSettings());
  std::string const uri = photo("a.jpg", 300, 200);
  ASSERT_EQ(registerOne(uri, /*analyze=*/false).statusCode, 0U);
  // Completing a photo registered without analysis runs every tagger and extractor.
  auto const completed = as<ImagesStatusReply>(
      send(CompleteImagesRequest(std::deque<RegisteredImage>{RegisteredImage(uri)})));
  EXPECT_EQ(completed.imagesStatus().at(uri).statusCode, 0U)
      << completed.imagesStatus().at(uri).description;
  EXPECT_EQ(value("SELECT analysis_status FROM images WHERE file_uri = '" + uri + "'"), "1");
  EXPECT_EQ(count("FROM annotation_relations"), "1");
  // Nothing missing: the file is not read any more.
  std::filesystem::remove(folder.file("a.jpg"));
  auto const again = as<ImagesStatusReply>(
      send(CompleteImagesRequest(std::deque<RegisteredImage>{RegisteredImage(uri)})));
  EXPECT_EQ(again.imagesStatus().at(uri).statusCode, 0U);
}

TEST_F(RegistrationTest, ANewlyConfiguredTaggerRunsOnCompletion) {
  EngineSettings s = analysisSettings();
  s.automatedTaggers = {};
  // The first engine has no tagger, so the photo is stored without annotations.
  start(s);
  std::string const uri = photo("a.jpg", 300, 200);
  ASSERT_EQ(registerOne(uri).statusCode, 0U);
  EXPECT_EQ(count("FROM annotation_relations"), "0");
  // Restarting with the tagger configured keeps the database, so completion finds the tagger's
  // result missing and adds its annotation.
  start(analysisSettings());
  auto const completed = as<ImagesStatusReply>(
      send(CompleteImagesRequest(std::deque<RegisteredImage>{RegisteredImage(uri)})));
  EXPECT_EQ(completed.imagesStatus().at(uri).statusCode, 0U);
  EXPECT_EQ(count("FROM annotation_relations"), "1");
}

TEST_F(RegistrationTest, ThreadsRegisteringOverlappingListsStoreEachPhotoOnce) {
  start(analysisSettings(/*thumbnails=*/false));
  std::vector<std::string> uris;
  for (int i = 0; i < 6; ++i) uris.push_back(photo("p" + std::to_string(i) + ".jpg", 120, 80));
  std::vector<std::thread> threads;
  std::vector<ImagesStatusReply::StatusByFileUri> replies(4);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value and each thread writes only replies[t], so the threads share nothing
    // but the handler and the photo list.
    threads.emplace_back([&, t] {
      std::deque<UnregisteredImage> images;
      // Each thread starts its list at a different photo: thread 2 sends p2, p3, p4, p5, p0, p1.
      // So all four lists hold the same photos in different orders.
      for (int i = 0; i < 6; ++i) images.emplace_back(uris[(i + t) % 6]);
      RegisterImagesRequest request(images);
      replies[t] = as<ImagesStatusReply>(handler->dispatch(request)).imagesStatus();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count("FROM images"), "6");
  for (std::string const& uri : uris) {
    int stored = 0;
    for (auto const& reply : replies) {
      // Every thread must get 0 or 102 for every photo, and each photo exactly one 0. So
      // concurrent registrations of one file never store it twice or fail in any other way.
      unsigned const code = reply.at(uri).statusCode;
      EXPECT_TRUE(code == 0U || code == 102U) << code;
      stored += code == 0U ? 1 : 0;
    }
    EXPECT_EQ(stored, 1) << uri;
  }
}

TEST_F(RegistrationTest, FoldersMustUseTheFileSchemeAndMatchWholeNames) {
  start(analysisSettings());
  Status const otherScheme = statusOf(
      send(DeregisterImagesRequest(std::vector<Directory>{Directory{"ftp:///x/", false}})));
  EXPECT_EQ(otherScheme.first, 100U);
  EXPECT_EQ(otherScheme.second,
            "RequestHandler: DeregisterImagesRequest: Invalid scheme. Directory has to use file "
            "scheme.");
  for (std::string const uri : {"file:///p/a_b/1.jpg", "file:///p/axb/2.jpg"}) {
    storePhoto({uri});
  }
  // In a SQL LIKE pattern '_' matches any one character, which would also take in axb. The axb
  // photo that remains shows the folder name is matched literally.
  EXPECT_EQ(statusOf(send(DeregisterImagesRequest(
                         std::vector<Directory>{Directory{"file:///p/a_b", false}})))
                .first,
            0U);
  EXPECT_EQ(rows("SELECT file_uri FROM images"), std::vector<std::string>{"file:///p/axb/2.jpg"});
}

TEST_F(RegistrationTest, EverySpellingOfAFileUriNamesTheSamePhoto) {
  // "FILE:///..." was stored under that spelling, which no folder query,
  // move or removal by folder found (and a folder so spelt was refused);
  // "file://localhost/..." was read from the relative path "localhost/...".
  start(analysisSettings());
  std::string const path = folder.path().string();
  photo("a.jpg", 300, 200);
  photo("b.jpg", 300, 200);
  std::string const a = "file://" + path + "/a.jpg";
  std::string const b = "file://" + path + "/b.jpg";
  auto const statuses = registerPhotos({UnregisteredImage("FILE://" + path + "/a.jpg"),
                                        UnregisteredImage("file://localhost" + path + "/b.jpg")});
  for (std::string const& uri : {a, b}) EXPECT_EQ(statuses.at(uri).statusCode, 0U) << uri;
  EXPECT_EQ(rows("SELECT file_uri FROM images ORDER BY file_uri"),
            (std::vector<std::string>{a, b}));
  // A third spelling of a's URI is recognized as the same photo and refused with 102, keyed under
  // the stored form.
  EXPECT_EQ(
      registerPhotos({UnregisteredImage("File://LocalHost" + path + "/a.jpg")}).at(a).statusCode,
      102U);

  for (std::string const spelling : {"file://", "FILE://", "file://localhost"}) {
    auto const listed =
        as<ImagesInDirectoryReply>(send(GetImagesInDirectoryRequest(spelling + path, false)));
    EXPECT_EQ(listed.registeredImageFileUris().size(), 2U) << spelling;
  }
  EXPECT_EQ(statusOf(send(UpdateFileUrisRequest("FILE://" + path, "file://localhost/moved", false,
                                                {"FILE://" + path + "/a.jpg"})))
                .first,
            0U);
  // The clone's own folder may sort before or after "/moved".
  std::vector<std::string> expected{"file:///moved/a.jpg", b};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows("SELECT file_uri FROM images ORDER BY file_uri"), expected);
  // Removing the folder under yet another spelling takes out b, the only photo still in it.
  EXPECT_EQ(statusOf(send(DeregisterImagesRequest(
                         std::vector<Directory>{Directory{"File://localhost" + path, false}})))
                .first,
            0U);
  EXPECT_EQ(rows("SELECT file_uri FROM images"), std::vector<std::string>{"file:///moved/a.jpg"});
}

TEST_F(RegistrationTest, RenamingAndMovingKeepTheFileNames) {
  start(analysisSettings());
  storePhoto({"file:///a/1.jpg"});
  storePhoto({"file:///a/2.jpg"});
  // Renaming onto a URI that another photo holds is refused with 102, and renaming a photo that is
  // not registered gives 106.
  EXPECT_EQ(
      statusOf(send(UpdateFileUriRequest(RegisteredImage("file:///a/1.jpg"), "file:///a/2.jpg")))
          .first,
      102U);
  EXPECT_EQ(
      statusOf(send(UpdateFileUriRequest(RegisteredImage("file:///a/9.jpg"), "file:///a/3.jpg")))
          .first,
      106U);
  // An empty file list moves every photo under the folder, unlike the listed move in the previous
  // test, and each photo keeps its own file name.
  EXPECT_EQ(statusOf(send(UpdateFileUrisRequest("file:///a", "file:///b", false, {}))),
            (Status{0, "UpdateFileUrisRequest was successful"}));
  EXPECT_EQ(rows("SELECT file_uri FROM images ORDER BY file_uri"),
            (std::vector<std::string>{"file:///b/1.jpg", "file:///b/2.jpg"}));
}

// A network's NaN confidence (the appeal rating of an all-black photo) was
// written into the SQL text as "-nan", and the whole registration of the
// photo rolled back; a value that is not a finite number is left out with its
// tag or descriptor, named in one log line with the photo, and the photo
// registers. (That line first named the plug-ins only, so a batch's log did
// not tell which photo gave the values.)
TEST_F(RegistrationTest, ValuesThatAreNotFiniteAreLeftOutAndThePhotoRegisters) {
  EngineSettings s = settings();
  s.segmenters = {"WholeImageSegmenter"};
  s.featureTypes = {"SceneEmbeddingExtractor", "ColorHistogramExtractor"};
  s.automatedTaggers = {"AppealTagger", "BrightnessTagger", "PictureTraitTagger"};
  s.minimumImageDimension = 50;
  // Each tagger is given a confidence that is not finite (NaN, inf or -inf), and the extractor's
  // descriptor holds one NaN. Only the finite tag, underexposed 0.9, may be stored.
  s.pluginParameters = {{"AppealTagger", {{"TAGS", "image_aesthetics:nan"}}},
                        {"BrightnessTagger", {{"TAGS", "underexposed:0.9,overexposed:inf"}}},
                        {"PictureTraitTagger", {{"TAGS", "dark:-inf"}}},
                        {"SceneEmbeddingExtractor", {{"DESCRIPTOR", "0.5 nan 0 0"}}}};
  start(s);
  LogCapture log;
  std::string const uri = photo("black.jpg", 300, 200);
  engine::Status const status = registerOne(uri);
  EXPECT_EQ(status.statusCode, 0U) << status.description;
  EXPECT_EQ(rows("SELECT annotation || ' ' || confidence FROM annotation_relations JOIN "
                 "annotations ON annotations.id = annotation_id"),
            std::vector<std::string>{"underexposed 0.9"});
  // A descriptor with one element that is not finite is dropped whole, while the other extractor's
  // descriptor is still stored.
  EXPECT_EQ(count("FROM SceneEmbeddingExtractor_descriptors"), "0");
  EXPECT_EQ(count("FROM ColorHistogramExtractor_descriptors"), "1");
  std::string const line =
      "RequestHandler: processImage: left out values that are not finite numbers from "
      "AppealTagger, BrightnessTagger, PictureTraitTagger, SceneEmbeddingExtractor for \"" +
      uri + "\"\n";
  std::string const text = log.text();
  ASSERT_NE(text.find(line), std::string::npos) << text;
  // find and rfind agree only when the line occurs once, which checks that a single line covers
  // all four plug-ins.
  EXPECT_EQ(text.find(line), text.rfind(line)) << "logged once for the photo";
}

// NaN from a trained network never reached the engine: plug-ins leave out
// scores that are not numbers (placeholder outputs give NaN by design), so a
// network that broke down on a photo left no line. The plug-ins whose
// networks gave NaN in an output not named untrained are named in the line;
// a placeholder output's NaN stays quiet. The stand-ins run their networks in
// their own shared objects, as real plug-ins do.
TEST_F(RegistrationTest, NotANumberFromATrainedNetworkIsNamedAndFromAPlaceholderIsNot) {
  qor::testing::ScopedEnvironment environment;
  // The cache directory is pointed into the test folder, so anything the plug-ins cache while
  // loading their networks lands there.
  environment.set("XDG_CACHE_HOME", folder.file("cache"));
  std::string const trained = std::string(QOR_CORE_TEST_NETWORKS) + "/nan_trained_coreml.mlmodel";
  std::string const untrained =
      std::string(QOR_CORE_TEST_NETWORKS) + "/nan_untrained_coreml.mlmodel";
  EngineSettings s = settings();
  s.segmenters = {"WholeImageSegmenter"};
  s.featureTypes = {"SceneEmbeddingExtractor", "ColorHistogramExtractor"};
  s.automatedTaggers = {"AppealTagger", "BrightnessTagger"};
  s.minimumImageDimension = 50;
  // The trained network goes to AppealTagger and SceneEmbeddingExtractor, and the untrained one to
  // the other two. The expected line names exactly the first pair.
  s.pluginParameters = {{"AppealTagger", {{"NETWORK", trained}}},
                        {"BrightnessTagger", {{"NETWORK", untrained}}},
                        {"SceneEmbeddingExtractor", {{"NETWORK", trained}}},
                        {"ColorHistogramExtractor", {{"NETWORK", untrained}}}};
  start(s);
  LogCapture log;
  std::string const uri = photo("grey.jpg", 300, 200);
  engine::Status const status = registerOne(uri);
  EXPECT_EQ(status.statusCode, 0U) << status.description;
  // What the plug-ins gave is stored: they left the NaN out themselves.
  EXPECT_EQ(rows("SELECT annotation FROM annotation_relations JOIN annotations ON annotations.id "
                 "= annotation_id ORDER BY annotation"),
            (std::vector<std::string>{"image_aesthetics", "underexposed"}));
  EXPECT_EQ(count("FROM SceneEmbeddingExtractor_descriptors"), "1");
  std::string const line =
      "RequestHandler: processImage: left out values that are not finite numbers from "
      "AppealTagger, SceneEmbeddingExtractor for \"" +
      uri + "\"\n";
  std::string const text = log.text();
  EXPECT_NE(text.find(line), std::string::npos) << text;
  // Comparing the first and last positions of "left out values" proves the whole log has one such
  // line, not just one copy of the expected text.
  EXPECT_EQ(text.find("left out values"), text.rfind("left out values"))
      << "one line for the photo\n"
      << text;
}

// A face whose picture came out empty (on a landmark model whose start put
// an eye corner far out, the segmenter brought a face it fitted far larger
// than the photo in to the photo's edges until no width was left) failed the
// whole photo, and a face the segmenter lost to a fit far off went unsaid.
// The plug-ins now leave such a face out and note it on the photo's wrapper;
// the photo keeps the rest, and one line names those faces with the photo.
TEST_F(RegistrationTest, FacesLeftOutAreNamedInOneLineWithThePhoto) {
  EngineSettings s = settings();
  s.segmenters = {"WholeImageSegmenter", "FaceRegionSegmenter"};
  s.minimumImageDimension = 50;
  s.pluginParameters = {{"FaceRegionSegmenter",
                         {{"FACES", "4 0.1 0.2 0.2 0.3"},
                          {"LEFT_OUT", "0 1 0.5 0.25 0.1 0.2; 10001 2 0.1 0.2 0.2 0.3"}}}};
  start(s);
  LogCapture log;
  std::string const uri = photo("faces.jpg", 300, 200);
  engine::Status const status = registerOne(uri);
  EXPECT_EQ(status.statusCode, 0U) << status.description;
  EXPECT_EQ(count("FROM regions"), "2") << "the whole photo and its face";
  std::string const line =
      "RequestHandler: processImage: left out faces FaceRegionSegmenter face at 150,50 30x40: "
      "fitted far off; FaceRegionSegmenter region 10001 at 30,40 60x60: empty picture for \"" +
      uri + "\"\n";
  std::string const text = log.text();
  ASSERT_NE(text.find(line), std::string::npos) << text;
  // Both left-out faces share one line, each with its own reason, separated by "; ".
  EXPECT_EQ(text.find("left out faces"), text.rfind("left out faces")) << "one line\n" << text;

  // Nothing left out: no line.
  s.pluginParameters = {{"FaceRegionSegmenter", {{"FACES", "4 0.1 0.2 0.2 0.3"}}}};
  // Restarting without LEFT_OUT and clearing the captured log means any line seen afterwards comes
  // from the second photo only.
  start(s);
  log.clear();
  EXPECT_EQ(registerOne(photo("face.jpg", 300, 200)).statusCode, 0U);
  EXPECT_EQ(log.text().find("left out faces"), std::string::npos) << log.text();
}

// Rotation handed the turned faces their descriptors but not their codes,
// because the list of code tables stayed empty: rotated faces dropped out of
// code-based face search.
TEST_F(RegistrationTest, TurnedFacesKeepTheirDescriptorsAndCodes) {
  plugins.writeModel(kCodeTable, "P1");
  EngineSettings s = settings();
  s.segmenters = {"WholeImageSegmenter", "FaceRegionSegmenter"};
  s.featureTypes = {"CoreTestExtractor"};
  s.mapper = true;
  s.minimumImageDimension = 50;
  s.pluginParameters = {{"FaceRegionSegmenter", {{"FACES", "4 0.1 0.2 0.2 0.3"}}}};
  std::string const descriptors = "CoreTestExtractor_descriptors";
  // The codes table is named after kCodeTable with a _bitcodes suffix, beside the extractor's
  // _descriptors table.
  std::string const codes = std::string(kCodeTable) + "_bitcodes";
  // clang-format off
  struct Case { int from, to; };
  for (Case const c : std::vector<Case>{{1, 6}, {6, 1}, {1, 2}, {1, 3}, {8, 5}}) {
    // clang-format on
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    // Each orientation pair starts from a fresh database and a newly registered photo, so no face
    // ids carry over between cases.
    freshDatabase();
    start(s);
    std::string const uri = photo("a.jpg", 300, 200);
    ASSERT_EQ(registerOne(uri).statusCode, 0U);
    // The face is the photo's only region of type 4. Its id is kept as text to build the SQL
    // below.
    std::string const face = value("SELECT id FROM regions WHERE region_type = 4");
    // A descriptor and a code with recognizable bytes are inserted by hand for that face, so the
    // checks below can see whether rotation moved them.
    db().exec("INSERT INTO " + descriptors + " (image_id, region_id, feature_data) SELECT id, " +
              face + ", x'0102' FROM images; INSERT INTO " + codes +
              " (image_id, region_id, bitcode_data) SELECT id, " + face + ", x'0304' FROM images;");

    Reply const reply = send(RotateRegionsForImagesRequest({engine::ImageRotationInfo{
        RegisteredImage(uri), static_cast<engine::ExifOrientation>(c.from),
        static_cast<engine::ExifOrientation>(c.to), 1.5F}}));
    auto const& turned = as<UpdatedRegionsReply>(reply).updatedRegions().at(uri);
    ASSERT_EQ(turned.size(), 1U);
    // The reply maps each old region id to its successor. The successor must be a new id, the face
    // relation must point only to it, and both inserted rows must follow it with their bytes
    // unchanged.
    std::string const successor = std::to_string(turned.at(std::stoull(face)));
    EXPECT_NE(successor, face);
    EXPECT_EQ(rows("SELECT region_id FROM region_relations JOIN regions ON regions.id = region_id "
                   "WHERE region_type = 4"),
              std::vector<std::string>{successor});
    EXPECT_EQ(rows("SELECT region_id || ' ' || hex(feature_data) FROM " + descriptors),
              std::vector<std::string>{successor + " 0102"});
    EXPECT_EQ(rows("SELECT region_id || ' ' || hex(bitcode_data) FROM " + codes),
              std::vector<std::string>{successor + " 0304"});
  }
}

// clang-format off
struct TurnCase {
  // first and second are the EXIF orientations before and after the turn. point and angle are
  // turned to give turned and turnedAngle.
  int first, second;
  std::pair<float, float> point, turned;
  float angle, turnedAngle;
};
TEST(RegionRotationTest, PointsAndAnglesFollowTheRelativeOrientation) {
  // Worked example: 1 to 6 is a quarter turn taking (x, y) to (1 - y, x), so (0.2, 0.3) becomes
  // (0.7, 0.2) and 10 degrees becomes 100. 1 to 2 mirrors x, so 0.2 becomes 0.8 and 10 becomes
  // 350. Equal orientations, and orientation 9 (outside EXIF's 1 to 8) in either place, leave both
  // unchanged.
  for (TurnCase const& c : std::vector<TurnCase>{
           {1, 6, {0.2F, 0.3F}, {0.7F, 0.2F},  10.0F, 100.0F},
           {6, 1, {0.7F, 0.2F}, {0.2F, 0.3F}, 100.0F,  10.0F},
           {1, 2, {0.2F, 0.3F}, {0.8F, 0.3F},  10.0F, 350.0F},
           {3, 3, {0.2F, 0.3F}, {0.2F, 0.3F},  10.0F,  10.0F},
           {9, 6, {0.2F, 0.3F}, {0.2F, 0.3F},  10.0F,  10.0F},
           {1, 9, {0.2F, 0.3F}, {0.2F, 0.3F},  10.0F,  10.0F}}) {
    // clang-format on
    engine::ExifTransform const transform = engine::decomposeExif(
        engine::computeExifOrientationDelta(static_cast<engine::ExifOrientation>(c.first),
                                            static_cast<engine::ExifOrientation>(c.second)));
    // The delta between the two orientations is split into one transform, and that same transform
    // is applied to both the point and the angle.
    auto const point = engine::transformNormalizedPoint(c.point, transform);
    EXPECT_NEAR(point.first, c.turned.first, 1e-6) << c.first << "->" << c.second;
    EXPECT_NEAR(point.second, c.turned.second, 1e-6) << c.first << "->" << c.second;
    EXPECT_NEAR(engine::transformAngle(c.angle, transform), c.turnedAngle, 1e-4);
  }
}

TEST(RegionRotationTest, AQuarterTurnScalesBoxesButNotCircles) {
  auto const face = faceRegion(0, 0.1F, 0.1F, 0.2F);
  auto const box = std::make_shared<segmentation::FaceImageRegion>(
      "FaceRegionSegmenter", 0, 1, segmentation::RegionPoint(0.5F, 0.5F), 0.2F, 0.3F, 0.0F,
      segmentation::FACE_REGION_0);
  auto const turned = std::dynamic_pointer_cast<segmentation::FaceImageRegion const>(
      engine::rotateRegion(box, engine::ExifOrientation(6), 1.5F));
  ASSERT_NE(turned, nullptr);
  // Orientation 6 is a quarter turn, so the box's 0.2 by 0.3 becomes 0.3 by 0.2, and its region
  // type is kept.
  EXPECT_NEAR(turned->getWidth(), 0.3F, 1e-6);
  EXPECT_NEAR(turned->getHeight(), 0.2F, 1e-6);
  EXPECT_EQ(turned->getRegionType(), segmentation::FACE_REGION_0);
  auto const circle = std::make_shared<segmentation::CircularImageRegion>(
      "S", 0, 1, segmentation::RegionPoint(0.5F, 0.5F), 0.25F);
  auto const round = std::dynamic_pointer_cast<segmentation::CircularImageRegion const>(
      engine::rotateRegion(circle, engine::ExifOrientation(6), 1.5F));
  ASSERT_NE(round, nullptr);
  // A circle's radius is the same after a quarter turn.
  EXPECT_FLOAT_EQ(round->getRadius(), 0.25F);
  EXPECT_NE(face, nullptr);
}

}  // namespace
}  // namespace qor::tessiv::testing
