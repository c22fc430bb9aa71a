// Duplicate finding through the request handler (codes and descriptors of
// the core's test extractor, C 32 Q 2) and the filtering by file digests.

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "EngineFixture.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskIdReply.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/DuplicateImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/FilterDuplicateImagesByFileHashesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FindDuplicateImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/testing/Eventually.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using namespace std::chrono_literals;
using engine::DuplicateImageResult;
using engine::FindDuplicatesMethod;
using engine::RegisteredImage;

using Groups = std::set<std::set<unsigned long long>>;

// as() fails the test and throws when the reply is not a DuplicateImagesReply. Groups are sets of
// custom ids, so order does not matter.
Groups groupsOf(Reply const& reply) {
  Groups groups;
  for (auto const& cluster : as<DuplicateImagesReply>(reply).duplicateClusters()) {
    std::set<unsigned long long> ids;
    for (auto const& member : cluster) ids.insert(member.registeredImage().customId());
    groups.insert(ids);
  }
  return groups;
}

class DuplicatesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Written before start(), because the handler needs the model file when it is built.
    plugins.writeModel(kCodeTable, "P1");
    start(fullSettings());
    // 1 and 2 share a code and lie close; 3 is one level off and close to
    // them in descriptors only by a little; 4 has the code of 1 but no
    // custom id; 5 is far off.
    add(1, 10, {0, 0, 0, 0}, {0.0F, 0.0F});
    add(2, 20, {0, 0, 0, 0}, {0.1F, 0.0F});
    add(3, 30, {1, 0, 0, 0}, {3.0F, 0.0F});
    add(4, 0, {0, 0, 0, 0}, {0.0F, 0.1F});
    // Photo 4 has no custom id, so it is expected in no group below.
    add(5, 50, {char(0xFF), char(0xFF), char(0xFF), char(0xFF)}, {9.0F, 9.0F});
  }

  // A photo (custom id 0: none) with its code and descriptor on region 1.
  void add(int id, unsigned long long customId, std::vector<char> const& code,
           std::vector<float> const& descriptor) {
    std::string const image = std::to_string(id);
    db().exec("INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES (" + image +
              ", 'file:///p" + image + ".jpg', " +
              (customId != 0 ? std::to_string(customId) : std::string("NULL")) +
              ", 1);"
              "INSERT OR IGNORE INTO regions (id, region_number, region_data, region_type) "
              "VALUES (1, 0, 'region1', 1);"
              "INSERT INTO region_relations (image_id, region_id, plugin_id) SELECT " +
              image +
              ", 1, id FROM plugins WHERE plugin_name = 'CoreTestSegmenter';"
              "INSERT INTO CoreTestExtractor_descriptors VALUES (" +
              image + ", 1, x'" + hexOf(descriptor.data(), descriptor.size() * sizeof(float)) +
              "');"
              "INSERT INTO " +
              std::string(kCodeTable) + "_bitcodes VALUES (" + image + ", 1, x'" +
              hexOf(code.data(), code.size()) + "');");
  }

  static FindDuplicateImagesRequest request(FindDuplicatesMethod method, bool async = false) {
    // Synchronous unless async is set, with the same feature type for both codes and descriptors.
    FindDuplicateImagesRequest r(async);
    r.setFindDuplicatesMethod(method);
    r.setBitcodeFeatureType("CoreTestExtractor");
    r.setDescriptorFeatureType("CoreTestExtractor");
    return r;
  }
};

TEST_F(DuplicatesTest, EqualCodesAndCaptureTimesGroupPhotosWithCustomIdsOnly) {
  FindDuplicateImagesRequest r = request(FindDuplicatesMethod::BITCODE_CLUSTERS);
  // 30 and 50 share a capture time; 20 is alone at its own.
  r.setTimestamps({{30, 100}, {50, 100}, {20, 7}});
  r.setSearchImages({10, 20, 30, 50});
  // 10 and 20 group by equal codes, and 30 and 50 by their shared capture time.
  EXPECT_EQ(groupsOf(send(r)), (Groups{{10, 20}, {30, 50}}));
}

TEST_F(DuplicatesTest, NearCodesGroupTheSameOnOneThreadAndOnMany) {
  for (unsigned const threads : {0u, 1u, 4u}) {
    FindDuplicateImagesRequest r = request(FindDuplicatesMethod::DESCRIPTOR_CLUSTERS);
    // A limit of 1 reaches 30, one level off, but not 50.
    r.setBitcodeDistanceLimit(1);
    r.setNumThreads(threads);
    EXPECT_EQ(groupsOf(send(r)), (Groups{{10, 20, 30}})) << threads;
  }
}

TEST_F(DuplicatesTest, RefiningByDescriptorsKeepsTheClosePhotos) {
  FindDuplicateImagesRequest r = request(FindDuplicatesMethod::REFINE_CLUSTERS);
  std::vector<DuplicateImageResult> cluster;
  for (unsigned long long id : {10, 20, 30})
    cluster.emplace_back(RegisteredImage(id), 1.0, false, false);
  r.setClusters({cluster});
  r.setDescriptorDistanceLimit(0.5F);
  // 30 lies 3 away on the descriptor line, so only 10 and 20 are expected within 0.5.
  EXPECT_EQ(groupsOf(send(r)), (Groups{{10, 20}}));
  // The FAST method with the same limit is expected to yield the same group.
  FindDuplicateImagesRequest fast = request(FindDuplicatesMethod::FAST);
  fast.setDescriptorDistanceLimit(0.5F);
  EXPECT_EQ(groupsOf(send(fast)), (Groups{{10, 20}}));
}

TEST_F(DuplicatesTest, RefiningByPicturesKeepsTheAlikeAndDropsThoseWithoutPicture) {
  cv::Mat noise(64, 64, CV_8UC3);
  cv::randu(noise, 0, 255);
  std::string const same = folder.file("same.png");
  std::string const other = folder.file("other.png");
  cv::imwrite(same, cv::Mat(64, 64, CV_8UC3, cv::Scalar(40, 90, 160)));
  cv::imwrite(other, noise);
  FindDuplicateImagesRequest r = request(FindDuplicatesMethod::REFINE_CLUSTERS);
  std::vector<DuplicateImageResult> cluster;
  for (unsigned long long id : {10, 20, 30, 50})
    cluster.emplace_back(RegisteredImage(id), 1.0, false, false);
  r.setClusters({cluster});
  // 50 has no picture and 30 gets noise, so only the two equal pictures are expected to stay
  // together.
  r.setThumbnailsForSsim({{10, "file://" + same}, {20, "file://" + same}, {30, "file://" + other}});
  // Pictures in [0, 1] under the constants of the 0..255 range: distances
  // of unlike pictures stay tiny, so only equal ones pass a limit of 0.
  r.setSsimDistanceLimit(0.0F);
  for (unsigned const threads : {0u, 3u}) {
    r.setNumThreads(threads);
    EXPECT_EQ(groupsOf(send(r)), (Groups{{10, 20}})) << threads;
  }
}

TEST_F(DuplicatesTest, AnUnreadablePictureFailsOnlyItsPhoto) {
  // The loader's failure for one picture ended the whole refinement.
  std::string const same = folder.file("same.png");
  cv::imwrite(same, cv::Mat(64, 64, CV_8UC3, cv::Scalar(40, 90, 160)));
  FindDuplicateImagesRequest r = request(FindDuplicatesMethod::REFINE_CLUSTERS);
  std::vector<DuplicateImageResult> cluster;
  for (unsigned long long id : {10, 20, 30, 50})
    cluster.emplace_back(RegisteredImage(id), 1.0, false, false);
  r.setClusters({cluster});
  // 30 and 50 point at the same missing file, so both are expected in imageErrors with code 103
  // and one shared text.
  r.setThumbnailsForSsim({{10, "file://" + same},
                          {20, "file://" + same},
                          {30, "file://" + folder.file("gone.png")},
                          {50, "file://" + folder.file("gone.png")}});
  r.setSsimDistanceLimit(0.0F);
  for (unsigned const threads : {0u, 3u}) {
    r.setNumThreads(threads);
    Reply const reply = send(r);
    EXPECT_EQ(groupsOf(reply), (Groups{{10, 20}})) << threads;
    auto const& errors = as<DuplicateImagesReply>(reply).imageErrors();
    ASSERT_EQ(errors.size(), 2U) << threads;
    EXPECT_EQ(errors.at(30).statusCode, 103U);
    EXPECT_EQ(errors.at(50).description, errors.at(30).description);
  }
}

TEST_F(DuplicatesTest, RefusalsAnswerTheirCodeAndText) {
  // 9 is cast in as a method value the handler is expected to refuse with 602.
  FindDuplicateImagesRequest unknown = request(static_cast<FindDuplicatesMethod>(9));
  EXPECT_EQ(statusOf(send(unknown)),
            Status(602,
                   "RequestHandler: FindDuplicateImagesRequest: An unknown "
                   "FindDuplicatesMethod was specified!"));
  FindDuplicateImagesRequest bits = request(FindDuplicatesMethod::BITCODE_CLUSTERS);
  // 32 is the code length that C 32 gives, so it is accepted and 33 is refused.
  bits.setNumberOfBitsToUse(32);
  EXPECT_TRUE(dynamic_cast<DuplicateImagesReply const*>(send(bits).get()) != nullptr);
  bits.setNumberOfBitsToUse(33);
  EXPECT_EQ(statusOf(send(bits)),
            Status(100,
                   "RequestHandler: FindDuplicateImagesRequest: Specified number of bits "
                   "(request.numberOfBitsToUse()=33) exceeds the length of the bitcode (32)"));
  // A default request has no feature type, hence the empty name before the period.
  EXPECT_EQ(statusOf(send(FindDuplicateImagesRequest(false))),
            Status(100, "RequestHandler: FindDuplicateImagesRequest: Unknown feature type ."));
}

TEST_F(DuplicatesTest, ATaskEndsAtFullProgressWithItsGroups) {
  FindDuplicateImagesRequest r = request(FindDuplicatesMethod::DESCRIPTOR_CLUSTERS, true);
  r.setBitcodeDistanceLimit(1);
  r.setNumThreads(2);
  // An async request answers with a task id. The status is polled until FINISHED, and the groups
  // are then fetched by id and type.
  unsigned long long const id = as<AsyncTaskIdReply>(send(r)).taskId();
  Reply status;
  qor::testing::eventually([&] {
    status = send(GetAsyncTaskStatusRequest(id));
    return as<AsyncTaskStatusReply>(status).status() == engine::AsyncTaskStatus::FINISHED;
  });
  EXPECT_EQ(as<AsyncTaskStatusReply>(status).progress(), std::make_pair(100.0F, 100.0F));
  EXPECT_EQ(
      groupsOf(send(GetAsyncTaskResultRequest(id, engine::AsyncTaskType::FIND_DUPLICATE_IMAGES))),
      (Groups{{10, 20, 30}}));
}

TEST_F(DuplicatesTest, FilteringKeepsByteIdenticalFilesAndNamesUnreadableOnes) {
  std::vector<DuplicateImageResult> cluster;
  for (int i = 1; i <= 4; ++i) {
    std::string const path = folder.file("f" + std::to_string(i) + ".jpg");
    // The stream is a temporary, closed at the end of the statement, so each file is complete
    // before the request reads it. Files 1 to 3 are equal, file 4 differs.
    std::ofstream(path) << (i < 4 ? "same bytes" : "other bytes");
    cluster.emplace_back(RegisteredImage("file://" + path, static_cast<unsigned long long>(i)), 1.0,
                         false, false);
  }
  // Two files that cannot be read are no pair of identical files.
  cluster.emplace_back(RegisteredImage("file:///missing/a.jpg", 5), 1.0, false, false);
  // Both missing files fail to read, so two errors are expected and the two files are not paired.
  cluster.emplace_back(RegisteredImage("file:///missing/b.jpg", 6), 1.0, false, false);
  FilterDuplicateImagesByFileHashesRequest r(false);
  r.setClusters({cluster});
  Reply const reply = send(r);
  EXPECT_EQ(groupsOf(reply), (Groups{{1, 2, 3}}));
  auto const& errors = as<DuplicateImagesReply>(reply).imageErrors();
  ASSERT_EQ(errors.size(), 2U);
  EXPECT_EQ(errors.at(5).statusCode, 103U);
}

}  // namespace
}  // namespace qor::tessiv::testing
