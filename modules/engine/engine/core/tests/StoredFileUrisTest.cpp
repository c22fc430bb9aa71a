// Photos stored under another spelling of their file URI than the canonical
// one, as earlier releases and other writers store them: what the engine
// makes of them when it starts, and that every request then finds them.

#include "StoredFileUris.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "StoredPhotos.hpp"
#include "qor/independent/FileUri.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsByCustomIdsReply.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsReply.hpp"
#include "qor/tessiv/engine/messages/replies/FileUrisByIdsReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesInDirectoryReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesStatusReply.hpp"
#include "qor/tessiv/engine/messages/requests/CompleteImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsByCustomIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetFileUrisByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesInDirectoryRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using engine::RegisteredImage;
using engine::UnregisteredImage;
using engine::database::operations::FileUriSpelling;

using Ids = std::vector<unsigned long long>;

// ---- the plan -------------------------------------------------------------

FileUriSpelling stored(unsigned long long id, std::string uri,
                       std::optional<unsigned long long> custom, bool analysed,
                       bool edited = false) {
  return {id, uri, independent::canonicalFileUri(uri), custom, analysed, edited};
}

struct PlanCase {
  char const* name;
  std::vector<FileUriSpelling> photos;
  Ids removed;
  engine::database::operations::RespellFileUrisOperation::ImageCustomIds customIds;
  Ids kept;
  std::size_t respelled;
};

class RespellingPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RespellingPlanTest, KeepsThePhotoWithResultsAndLosesNoOtherData) {
  PlanCase const& c = GetParam();
  engine::Respelling const plan = engine::planRespelling(c.photos);
  EXPECT_EQ(plan.removedImageIds, c.removed);
  EXPECT_EQ(plan.customIds, c.customIds);
  EXPECT_EQ(plan.keptImageIds, c.kept);
  EXPECT_EQ(plan.respelled, c.respelled);
  EXPECT_EQ(plan.notes.size(), c.removed.size() + c.kept.size());
}

INSTANTIATE_TEST_SUITE_P(
    Clashes, RespellingPlanTest,
    ::testing::Values(
        PlanCase{
            "AloneItTakesTheCanonicalSpelling",
            {stored(1, "FILE:///a.jpg", 7, true), stored(2, "file://localhost/b.jpg", {}, false)},
            {},
            {},
            {},
            2},
        PlanCase{
            "ResultsOnTheOtherSpellingWinOverABareCanonicalRow",
            {stored(1, "file://localhost/a.jpg", 7, true), stored(2, "file:///a.jpg", 7, false)},
            {2},
            {},
            {},
            1},
        PlanCase{"ABareOtherSpellingFoldsIntoTheCanonicalRowAndHandsOnItsId",
                 {stored(1, "file:///a.jpg", {}, true), stored(2, "FILE:///a.jpg", 7, false)},
                 {2},
                 {{1, 7}},
                 {},
                 0},
        PlanCase{"TwoAnalysesUnderOneIdKeepTheCanonicalOne",
                 {stored(1, "FILE:///a.jpg", 7, true), stored(2, "file:///a.jpg", 7, true),
                  stored(3, "file://localhost/a.jpg", {}, false)},
                 {1, 3},
                 {},
                 {},
                 0},
        PlanCase{"UserEditsWinOverAnalysisAndAreNeverRemoved",
                 {stored(1, "file:///a.jpg", 7, true), stored(2, "FILE:///a.jpg", 7, false, true),
                  stored(3, "File://LocalHost/a.jpg", 7, true, true)},
                 {1},
                 {},
                 {2},
                 1},
        PlanCase{"ResultsUnderTwoIdsStayWhereTheCanonicalSpellingIsTaken",
                 {stored(1, "file://localhost/a.jpg", 7, false, true),
                  stored(2, "file:///a.jpg", 8, true)},
                 {},
                 {},
                 {1},
                 0},
        PlanCase{"AnIdOnlyOneSideCarriesMayBeHandedOnOnce",
                 {stored(1, "FILE:///a.jpg", {}, true), stored(2, "file:///a.jpg", 7, false),
                  stored(3, "file://localhost/a.jpg", 8, false)},
                 {2},
                 {{1, 7}},
                 {3},
                 1}),
    [](auto const& info) { return std::string(info.param.name); });

// ---- a library written by another writer ----------------------------------

class StoredFileUrisTest : public EngineTest {
 protected:
  EngineSettings analysisSettings() const {
    EngineSettings s = settings();
    s.segmenters = {"WholeImageSegmenter"};
    s.featureTypes = {"UnitTestExtractor"};
    s.automatedTaggers = {"UnitTestTagger"};
    s.minimumImageDimension = 50;
    return s;
  }

  // Writes the photo file and registers it, analysed, under its canonical
  // URI and the custom id; returns that URI.
  std::string registered(std::string const& name, unsigned long long customId) {
    std::string const uri =
        independent::pathToFileUri(writePhoto(folder.file(name), 120, 80).substr(7));
    UnregisteredImage image(uri);
    image.setCustomId(customId);
    auto const statuses = as<ImagesStatusReply>(send(RegisterImagesRequest({image})));
    EXPECT_EQ(statuses.imagesStatusCustomId().at(customId).statusCode, 0U) << uri;
    return uri;
  }

  // The stored URI of the photo rewritten, as another writer stores it.
  void respell(unsigned long long customId, std::string const& uri) {
    db().exec("UPDATE images SET file_uri = '" + uri +
              "' WHERE custom_id = " + std::to_string(customId));
  }

  std::vector<std::string> tagsOf(unsigned long long customId) {
    auto const uris = as<FileUrisByIdsReply>(send(GetFileUrisByIdsRequest({customId}, true)));
    std::vector<std::string> texts;
    if (uris.fileUris().count(customId) == 0) return texts;
    auto const reply = send(GetAnnotationsRequest({RegisteredImage(uris.fileUris().at(customId))}));
    for (auto const& image : as<AnnotationsReply>(reply).registeredAnnotatedImages()) {
      for (auto const& [region, values] : image.localizedAnnotations()) {
        texts.insert(texts.end(), values.begin(), values.end());
      }
    }
    return texts;
  }

  // The custom ids the keyword search names, in its order.
  Ids searched(std::string const& keyword) {
    GetImagesRequest request(0, /*getThumbnail=*/false, /*getCustomId=*/true,
                             /*randomize=*/false);
    request.setAnnotations(std::make_shared<engine::AnnotationTermSimple>(keyword));
    Reply const reply = send(request);
    auto const& images = as<ImagesReply>(reply);
    Ids ids;
    for (auto const& result : images.overallList()) {
      auto const id = images.customIds().find(result.registeredImage().fileUri());
      if (id != images.customIds().end()) ids.push_back(id->second);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

// A row stored as "file://localhost/..." or "FILE:///..." was listed, but
// requests bring the URIs they name to "file:///...": its tags came back
// empty, searches and its folder left it out, completion answered "not
// registered" and registering its file again added a second row.
TEST_F(StoredFileUrisTest, EverySpellingWrittenIntoALibraryIsFoundAfterTheNextStart) {
  start(analysisSettings());
  struct Spelling {
    char const* file;
    char const* scheme;  // what replaces "file://"
  };
  std::vector<Spelling> const spellings = {{"a.jpg", "file://localhost"},
                                           {"b.jpg", "FILE://"},
                                           {"c.jpg", "File://LOCALHOST"},
                                           {"d e%.jpg", "FILE://"}};
  std::vector<std::string> canonical;
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    canonical.push_back(registered(spellings[i].file, 11 + i));
    respell(11 + i, spellings[i].scheme + canonical.back().substr(7));
  }
  ASSERT_EQ(canonical.back().substr(canonical.back().size() - 12), "d%20e%25.jpg")
      << "escapes stay as they are";
  db().exec(
      "INSERT INTO error_images (file_uri, custom_id, error_code) VALUES "
      "('file://localhost/gone.jpg', 0, 1), ('FILE:///gone.jpg', 0, 2)");
  LogCapture log;

  start(analysisSettings());
  EXPECT_EQ(rows("SELECT file_uri FROM images ORDER BY custom_id"), canonical);
  EXPECT_EQ(rows("SELECT file_uri FROM error_images"),
            std::vector<std::string>{"file:///gone.jpg"});
  EXPECT_NE(log.text().find("4 stored file URIs brought to their canonical spelling."),
            std::string::npos)
      << log.text();
  Ids const all = {11, 12, 13, 14};
  EXPECT_EQ(searched("unittest"), all);
  std::vector<std::string> inFolder =
      as<ImagesInDirectoryReply>(send(GetImagesInDirectoryRequest(
                                     independent::pathToFileUri(folder.path().string()), false)))
          .registeredImageFileUris();
  std::sort(inFolder.begin(), inFolder.end());
  EXPECT_EQ(inFolder, canonical);
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    unsigned long long const id = 11 + i;
    EXPECT_EQ(tagsOf(id), std::vector<std::string>{"unittest"}) << spellings[i].scheme;
    auto const completed = as<ImagesStatusReply>(send(CompleteImagesRequest(
        {RegisteredImage(spellings[i].scheme + canonical[i].substr(7), id)})));
    EXPECT_EQ(completed.imagesStatusCustomId().at(id).statusCode, 0U) << spellings[i].scheme;
    // Under its own custom id, and under a new one, as a re-imported photo.
    for (unsigned long long const customId : {id, id + 100}) {
      UnregisteredImage again(spellings[i].scheme + canonical[i].substr(7));
      again.setCustomId(customId);
      auto const registeredAgain = as<ImagesStatusReply>(send(RegisterImagesRequest({again})));
      EXPECT_EQ(registeredAgain.imagesStatusCustomId().at(customId).statusCode, 102U)
          << spellings[i].scheme << " " << customId;
    }
  }
  EXPECT_EQ(value("SELECT count(*) FROM images"), "4");
  EXPECT_EQ(searched("unittest"), all);
}

struct ClashCase {
  char const* name;
  // Photo 7's own registration ends up under the other spelling; a bare row
  // of the same file takes the canonical one. Else the bare row takes the
  // other spelling.
  bool resultsUnderTheOtherSpelling;
};

class StoredFileUrisClashTest : public StoredFileUrisTest,
                                public ::testing::WithParamInterface<ClashCase> {};

// Registering a file stored under another spelling added a second row of the
// same file and custom id, so that searches named the photo twice; of two
// such rows the analysed one stays, whichever its spelling.
TEST_P(StoredFileUrisClashTest, OfTwoSpellingsOfOneFileTheAnalysedPhotoStays) {
  start(analysisSettings());
  std::string const uri = registered("a.jpg", 7);
  std::string const analysedId = value("SELECT id FROM images");
  std::string const other = "file://localhost" + uri.substr(7);
  if (GetParam().resultsUnderTheOtherSpelling) respell(7, other);
  db().exec("INSERT INTO images (file_uri, custom_id, analysis_status) VALUES ('" +
            (GetParam().resultsUnderTheOtherSpelling ? uri : other) + "', 7, 0)");
  LogCapture log;

  start(analysisSettings());
  EXPECT_EQ(rows("SELECT id, file_uri, custom_id, analysis_status FROM images"),
            std::vector<std::string>{analysedId + "|" + uri + "|7|1"});
  EXPECT_NE(log.text().find("is removed: photo " + analysedId + " holds the same file as \"" + uri +
                            "\" and keeps its results."),
            std::string::npos)
      << log.text();
  EXPECT_EQ(tagsOf(7), std::vector<std::string>{"unittest"});
  EXPECT_EQ(searched("unittest"), Ids{7});
}

INSTANTIATE_TEST_SUITE_P(ResultsOnOneSide, StoredFileUrisClashTest,
                         ::testing::Values(ClashCase{"UnderTheOtherSpelling", true},
                                           ClashCase{"UnderTheCanonicalSpelling", false}),
                         [](auto const& info) { return std::string(info.param.name); });

// Two photos of one file with results under different custom ids are both
// kept, and the one left in the other spelling is logged: the one under the
// canonical spelling answers requests by file URI, the other requests by its
// custom id.
TEST_F(StoredFileUrisTest, TwoPhotosOfOneFileWithResultsAreBothKept) {
  start(analysisSettings());
  std::string const uri = registered("a.jpg", 7);
  registered("b.jpg", 8);
  std::string const other = "FILE://" + uri.substr(7);
  respell(8, other);
  LogCapture log;

  start(analysisSettings());
  EXPECT_EQ(rows("SELECT file_uri, custom_id FROM images ORDER BY custom_id"),
            (std::vector<std::string>{uri + "|7", other + "|8"}));
  EXPECT_NE(log.text().find("keeps its stored file URI \"" + other + "\""), std::string::npos)
      << log.text();
  auto const byId = as<AnnotationsByCustomIdsReply>(send(GetAnnotationsByCustomIdsRequest({8})))
                        .annotationsByCustomIds();
  EXPECT_EQ(byId.at(8), std::vector<std::string>{"unittest"});
}

}  // namespace
}  // namespace qor::tessiv::testing
