// Identities, folders, thumbnails and analysis statuses of registered photos.

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/tessiv/engine/messages/replies/FileUrisByIdsReply.hpp"
#include "qor/tessiv/engine/messages/replies/IdsByFileUrisReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesInDirectoryReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesRegistrationStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/ThumbnailsReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetFileUrisByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetIdsByFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesInDirectoryRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRegistrationStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetThumbnailsRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using engine::RegisteredImage;

class FileQueryTest : public QueryTest {
 protected:
  // Photo, Photo/sub and Photos are laid out so that one folder name is also a prefix of its
  // sibling. Those three photos have no custom id and a one-byte thumbnail, while d has custom id
  // 40, no thumbnail bytes and the not-analysed status.
  void startWithPhotos(bool thumbnails) {
    EngineSettings s = querySettings();
    s.thumbnails = thumbnails;
    start(s);
    for (std::string const uri :
         {"file:///p/Photo/a.jpg", "file:///p/Photo/sub/b.jpg", "file:///p/Photos/c.jpg"}) {
      storePhoto({uri, std::nullopt, {{wholeImageRegion()}}, allPlugins(), {'T'}});
    }
    storePhoto({"file:///p/d.jpg",
                40,
                {{wholeImageRegion()}},
                allPlugins(),
                {},
                utility::ANALYSIS_STATUS_NOT_ANALYZED});
  }
  // Returns the URIs of the registered photos in a folder, recursively or not.
  std::vector<std::string> inFolder(std::string const& folder, bool recursive) {
    Reply const reply = send(GetImagesInDirectoryRequest(folder, recursive));
    return as<ImagesInDirectoryReply>(reply).registeredImageFileUris();
  }
};

TEST_F(FileQueryTest, IdsAndFileUrisTranslate) {
  startWithPhotos(false);
  std::string const imageId = value("SELECT id FROM images WHERE file_uri = 'file:///p/d.jpg'");
  Reply const byCustomId = send(GetIdsByFileUrisRequest({"file:///p/d.jpg", "file:///x"}, true));
  EXPECT_EQ(as<IdsByFileUrisReply>(byCustomId).ids(),
            (IdsByFileUrisReply::Ids{{"file:///p/d.jpg", 40}}));
  Reply const byImageId = send(GetIdsByFileUrisRequest({"file:///p/d.jpg"}, false));
  // false asks for the images table's own id, which is read back as text and parsed for the
  // comparison.
  EXPECT_EQ(as<IdsByFileUrisReply>(byImageId).ids().at("file:///p/d.jpg"), std::stoull(imageId));
  // The unknown id 12345 is dropped from the reply in the same way.
  Reply const uris = send(GetFileUrisByIdsRequest({40, 12345}, true));
  EXPECT_EQ(as<FileUrisByIdsReply>(uris).fileUris(),
            (FileUrisByIdsReply::FileUris{{40, "file:///p/d.jpg"}}));
}

TEST_F(FileQueryTest, FoldersAreFileUrisMatchedWithTheirSeparator) {
  startWithPhotos(false);
  Status const invalid{100,
                       "RequestHandler: GetImagesInDirectoryRequest: Invalid scheme. Target "
                       "directory has to use file scheme."};
  // A non-file scheme, a bare path, "file:/" and the empty string all get code 100 with the same
  // text.
  for (std::string const folder : {"ftp:///x/", "/p/Photo/", "file:/", ""}) {
    EXPECT_EQ(statusOf(send(GetImagesInDirectoryRequest(folder, true))), invalid) << folder;
  }
  // Matching the folder together with its separator keeps Photos/c.jpg out, and the non-recursive
  // call keeps sub/b.jpg out.
  EXPECT_EQ(inFolder("file:///p/Photo", false), std::vector<std::string>{"file:///p/Photo/a.jpg"})
      << "not the sibling Photos, not the subfolder";
  EXPECT_EQ(inFolder("file:///p/Photo/", false), inFolder("file:///p/Photo", false));
  auto recursive = inFolder("file:///p/Photo", true);
  // Sorted so that the check does not depend on the order of the reply.
  std::sort(recursive.begin(), recursive.end());
  EXPECT_EQ(recursive,
            (std::vector<std::string>{"file:///p/Photo/a.jpg", "file:///p/Photo/sub/b.jpg"}));
}

TEST_F(FileQueryTest, ThumbnailsDisabledAnswer100BeforeAnyAccess) {
  startWithPhotos(false);
  // With the table renamed any read would fail, so the status below shows the refusal comes first.
  db().exec("ALTER TABLE thumbnails RENAME TO thumbnails_elsewhere;");
  EXPECT_EQ(statusOf(send(GetThumbnailsRequest({}))),
            (Status{100,
                    "RequestHandler: Can not handle GetThumbnailsRequest. Thumbnails are "
                    "disabled in configuration."}));
}

// a is named by URI and d by custom id 40, and 997 unknown URIs pad the list to exactly 999. The
// unknown ones, and d with its empty thumbnail, produce no entry.
TEST_F(FileQueryTest, ThumbnailsOfAtMost999Photos) {
  startWithPhotos(true);
  std::deque<RegisteredImage> photos;
  photos.emplace_back(std::string("file:///p/Photo/a.jpg"));
  photos.emplace_back(40ULL);
  while (photos.size() < 999) photos.emplace_back("file:///none/" + std::to_string(photos.size()));
  Reply const reply = send(GetThumbnailsRequest(photos));
  auto const& thumbnails = as<ThumbnailsReply>(reply).thumbnails();
  ASSERT_EQ(thumbnails.size(), 1u) << "d has no thumbnail";
  EXPECT_EQ(thumbnails[0].fileUri(), "file:///p/Photo/a.jpg");

  // A thousandth photo goes over the limit, and the whole request is refused with 100.
  photos.emplace_back(std::string("file:///none/last"));
  EXPECT_EQ(
      statusOf(send(GetThumbnailsRequest(photos))),
      (Status{100, "QueryComposer(GetThumbnailsOperation): Limited to 999 registeredImages"}));
  // d alone is registered but has no thumbnail, which answers 106.
  EXPECT_EQ(statusOf(send(GetThumbnailsRequest({RegisteredImage(40ULL)}))),
            (Status{106,
                    "RequestHandler: GetThumbnailsRequest: GetThumbnailsOperation: No "
                    "registered image matches the given fileUris."}));
}

TEST_F(FileQueryTest, RegistrationStatusOfEveryPhoto) {
  start(querySettings());
  // An empty library gives empty maps here, not the 128 refusal of the image queries.
  Reply const empty = send(GetImagesRegistrationStatusRequest());
  EXPECT_TRUE(as<ImagesRegistrationStatusReply>(empty).imagesAnalysisStatus().empty());
  EXPECT_TRUE(as<ImagesRegistrationStatusReply>(empty).customIds().empty());
  // Starts again, this time with the four photos.
  startWithPhotos(false);
  Reply const reply = send(GetImagesRegistrationStatusRequest());
  auto const& statuses = as<ImagesRegistrationStatusReply>(reply).imagesAnalysisStatus();
  EXPECT_EQ(statuses.size(), 4u);
  EXPECT_EQ(statuses.at("file:///p/d.jpg"), utility::ANALYSIS_STATUS_NOT_ANALYZED);
  // a was stored without a status and counts as analysed, while d keeps the status it was given.
  EXPECT_EQ(statuses.at("file:///p/Photo/a.jpg"), utility::ANALYSIS_STATUS_ANALYZED);
  // Only d has a custom id, so it alone is listed.
  EXPECT_EQ(as<ImagesRegistrationStatusReply>(reply).customIds(),
            (ImagesRegistrationStatusReply::CustomIds{{"file:///p/d.jpg", 40}}));
}

}  // namespace
}  // namespace qor::tessiv::testing
