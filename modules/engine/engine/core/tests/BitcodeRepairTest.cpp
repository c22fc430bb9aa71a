// Bitcode repair, run at once and as an asynchronous task, and the task
// requests around it.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskIdReply.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/CountReply.hpp"
#include "qor/tessiv/engine/messages/requests/CancelAsyncTaskRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetNumberOfImagesRequiringBitcodeRepairRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"
#include "qor/testing/Eventually.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using namespace std::chrono_literals;
using Rows = std::vector<std::string>;
using engine::AsyncTaskStatus;
using engine::AsyncTaskType;

// A 203 whose text starts with `prefix` and carries the database's `cause`.
void expectFailure(Status const& status, std::string const& prefix, std::string const& cause) {
  // rfind(prefix, 0) == 0 holds only when the text starts with `prefix`. The database cause may
  // appear anywhere in the text.
  EXPECT_EQ(status.first, 203u);
  EXPECT_EQ(status.second.rfind(prefix, 0), 0u) << status.second;
  EXPECT_NE(status.second.find(cause), std::string::npos) << status.second;
}

using qor::testing::eventually;

class BitcodeRepairTest : public EngineTest {
 protected:
  // Starts the engine whose mapper prefixes every code with "P1"; with a
  // gate, the mapper holds every photo after the first while the gate file
  // exists.
  Handler& startRepairing(bool gated = false) {
    // The model file holds "P1", plus a second line "gate <path>" when gated. The gate file is
    // created before the engine starts, so the hold is in place from the first photo on.
    plugins.writeModel(kCodeTable, gated ? "P1\ngate " + gate : "P1");
    if (gated) std::ofstream(gate) << "closed";
    return start(fullSettings());
  }
  // A registered photo with an old code, listed for repair; its descriptor
  // lies in the given regions (none: no descriptor).
  void addListedPhoto(int id, std::vector<int> const& regions = {1}) {
    // Writes the photo row with analysis_status 1 and a repair listing under CoreTestExtractor.
    // For each region it writes a region row, a relation under CoreTestSegmenter, a descriptor
    // {id, 2.0} and a placeholder code x'00'. With no regions, only the photo and listing rows are
    // written.
    std::string const image = std::to_string(id);
    std::string sql = "INSERT INTO images (id, file_uri, analysis_status) VALUES (" + image +
                      ", 'file:///p" + image +
                      ".jpg', 1);"
                      "INSERT INTO database_update_bitcodes (image_id, plugin_id) SELECT " +
                      image + ", id FROM plugins WHERE plugin_name = 'CoreTestExtractor';";
    for (int region : regions) {
      std::string const r = std::to_string(region);
      // INSERT OR IGNORE lets several photos share a region id without failing on the second
      // insert.
      sql +=
          "INSERT OR IGNORE INTO regions (id, region_number, region_data, region_type) VALUES (" +
          r + ", 0, 'region" + r +
          "', 1);"
          "INSERT INTO region_relations (image_id, region_id, plugin_id) SELECT " +
          image + ", " + r +
          ", id FROM plugins WHERE plugin_name = 'CoreTestSegmenter';"
          "INSERT INTO CoreTestExtractor_descriptors VALUES (" +
          image + ", " + r + ", x'" + hexOf({static_cast<float>(id), 2.0F}) +
          "');"
          "INSERT INTO " +
          std::string(kCodeTable) + "_bitcodes VALUES (" + image + ", " + r + ", x'00');";
    }
    // All statements go to the database in one exec call.
    db().exec(sql);
  }
  Rows listed() const {
    // Ordering by image_id keeps comparisons stable. A photo listed twice shows up as two rows.
    return rows("SELECT image_id FROM database_update_bitcodes ORDER BY image_id");
  }
  std::string codeOf(int id) const {
    return value("SELECT hex(bitcode_data) FROM " + std::string(kCodeTable) +
                 "_bitcodes WHERE image_id = " + std::to_string(id));
  }
  Status repairNow() { return statusOf(send(RepairBitcodesRequest(false))); }
  unsigned long long repairLater() {
    return as<AsyncTaskIdReply>(send(RepairBitcodesRequest(true))).taskId();
  }
  // `keep` owns the reply, so the returned reference stays valid after this call returns.
  AsyncTaskStatusReply const& statusOfTask(unsigned long long id, Reply& keep) {
    keep = send(GetAsyncTaskStatusRequest(id));
    return as<AsyncTaskStatusReply>(keep);
  }
  // Polls the task status until it equals `status` or `eventually` gives up.
  bool reaches(unsigned long long id, AsyncTaskStatus status) {
    return eventually([&] {
      Reply keep;
      return statusOfTask(id, keep).status() == status;
    });
  }

  std::string const gate = folder.file("gate");
  Status const repaired{0, "RepairBitcodesRequest was successful"};
};

TEST_F(BitcodeRepairTest, EveryListedPhotoGetsTheCodeOfItsStoredDescriptor) {
  startRepairing();
  addListedPhoto(1);
  addListedPhoto(2);
  // Photo 3 has no descriptor, yet it is counted and still leaves the list after the repair.
  addListedPhoto(3, {});
  EXPECT_EQ(as<CountReply>(send(GetNumberOfImagesRequiringBitcodeRepairRequest())).count(), 3u);
  EXPECT_EQ(repairNow(), repaired);
  // "P1" from the model file, then one byte per descriptor value.
  EXPECT_EQ(codeOf(1), "50310102");
  // Photo 2's descriptor {2.0, 2.0} gives the bytes 02 02 after the prefix.
  EXPECT_EQ(codeOf(2), "50310202");
  EXPECT_EQ(listed(), Rows{});
  // A repair with an empty list still reports success.
  EXPECT_EQ(repairNow(), repaired);
}

TEST_F(BitcodeRepairTest, APhotoListedTwiceCountsOnce) {
  startRepairing();
  addListedPhoto(1);
  db().exec(
      "INSERT INTO database_update_bitcodes (image_id, plugin_id) SELECT 1, id FROM plugins "
      "WHERE plugin_name = 'CoreTestTagger'");
  // The count is taken over distinct photos: two listing rows for photo 1 give 1.
  EXPECT_EQ(as<CountReply>(send(GetNumberOfImagesRequiringBitcodeRepairRequest())).count(), 1u);
  // The tagger is no feature type: nothing is repaired.
  EXPECT_EQ(repairNow(), (Status{105,
                                 "RequestHandler: RepairBitcodesRequest: Not a valid feature type: "
                                 "CoreTestTagger"}));
  // The refusal comes before any work, so both listing rows stay.
  EXPECT_EQ(listed(), (Rows{"1", "1"}));
}

TEST_F(BitcodeRepairTest, SeveralDescriptorsStopTheRepairAfterTheEarlierPhotos) {
  startRepairing();
  addListedPhoto(1);
  // Photo 7 has descriptors in two regions. Photo 1 is repaired first, then the repair stops with
  // status 2 and photo 7 stays listed.
  addListedPhoto(7, {1, 2});
  EXPECT_EQ(repairNow(), (Status{2,
                                 "RequestHandler: RepairBitcodesRequest: Unexpected number of "
                                 "descriptors for feature type: CoreTestExtractor and imageId 7"}));
  EXPECT_EQ(codeOf(1), "50310102");
  EXPECT_EQ(listed(), Rows{"7"});
}

TEST_F(BitcodeRepairTest, AFeatureTypeWithoutMapperBlocksTheRepair) {
  EngineSettings s = fullSettings();
  s.mapper = false;
  start(s);
  // Even a photo with no descriptor is blocked, because the missing mapper is refused before any
  // descriptor is read.
  addListedPhoto(1, {});
  EXPECT_EQ(repairNow(), (Status{2,
                                 "RequestHandler: RepairBitcodesRequest: Feature type has no "
                                 "assigned bitcode mapper: CoreTestExtractor"}));
  EXPECT_EQ(listed(), Rows{"1"});
}

TEST_F(BitcodeRepairTest, FailedReadsAreReportedAndLeaveTheWorkList) {
  // A listing that failed counted as an empty list, and a descriptor read
  // that failed took the photo off the list unrepaired: both reported
  // success.
  startRepairing();
  addListedPhoto(1);
  // With the descriptor table gone, the read fails with status 203 and photo 1 stays listed.
  db().exec("DROP TABLE CoreTestExtractor_descriptors");
  expectFailure(repairNow(), "RequestHandler: RepairBitcodesRequest: GetDescriptorOperation: ",
                "no such table: CoreTestExtractor_descriptors");
  EXPECT_EQ(listed(), Rows{"1"});

  // With the listing table gone, both the repair and the count request fail with status 203.
  db().exec("DROP TABLE database_update_bitcodes");
  expectFailure(repairNow(),
                "RequestHandler: RepairBitcodesRequest: GetImagesForBitcodeRepairOperation: ",
                "no such table: database_update_bitcodes");
  EXPECT_EQ(statusOf(send(GetNumberOfImagesRequiringBitcodeRepairRequest())).first, 203u);
}

TEST_F(BitcodeRepairTest, AnAsynchronousRepairReportsProgressAndItsReplyOnce) {
  startRepairing(/*gated=*/true);
  addListedPhoto(1);
  addListedPhoto(2);
  unsigned long long const id = repairLater();
  // The first photo is done, the second waits at the gate.
  ASSERT_TRUE(eventually([&] {
    Reply keep;
    return statusOfTask(id, keep).progress() == std::make_pair(50.0F, 100.0F);
  }));
  Reply keep;
  EXPECT_EQ(statusOfTask(id, keep).status(), AsyncTaskStatus::RUNNING);
  // Asking for the result while the task runs gives 601 and leaves the task in place.
  EXPECT_EQ(statusOf(send(GetAsyncTaskResultRequest(id, AsyncTaskType::REPAIR_BITCODES))),
            (Status{601, "Asynchronous task has not finished yet"}));
  // Removing the gate file lets the mapper handle the held photo.
  std::filesystem::remove(gate);
  ASSERT_TRUE(reaches(id, AsyncTaskStatus::FINISHED));
  EXPECT_EQ(statusOfTask(id, keep).progress(), std::make_pair(100.0F, 100.0F));

  // The wrong type is refused with 100 and the task is kept, so the correct request below still
  // receives the stored reply.
  EXPECT_EQ(statusOf(send(GetAsyncTaskResultRequest(id, AsyncTaskType::FIND_DUPLICATE_IMAGES))),
            (Status{100, "Asynchronous task has a different type than requested"}));
  EXPECT_EQ(statusOf(send(GetAsyncTaskResultRequest(id, AsyncTaskType::REPAIR_BITCODES))),
            repaired);
  // Once the result has been taken the task is gone, so the next result request and the cancel
  // both give 130.
  EXPECT_EQ(statusOf(send(GetAsyncTaskResultRequest(id, AsyncTaskType::REPAIR_BITCODES))),
            (Status{130, "AsyncTaskMap: Asynchronous task is unknown " + std::to_string(id)}));
  EXPECT_EQ(statusOf(send(CancelAsyncTaskRequest(id))).first, 130u);
  EXPECT_EQ(listed(), Rows{});
}

TEST_F(BitcodeRepairTest, ACanceledRepairAnswers602AndLeavesTheRestListed) {
  startRepairing(/*gated=*/true);
  for (int photo : {1, 2, 3}) addListedPhoto(photo);
  unsigned long long const id = repairLater();
  ASSERT_TRUE(eventually([&] {
    Reply keep;
    // Progress above 0 means photo 1 is done and photo 2 is held at the gate.
    return statusOfTask(id, keep).progress().first > 0.0F;
  }));
  EXPECT_EQ(statusOf(send(CancelAsyncTaskRequest(id))),
            (Status{0, "CancelAsyncTaskRequest was successful"}));
  // The held photo 2 finishes after the gate opens. The cancel flag then stops the task before
  // photo 3, so only photo 3 stays listed.
  std::filesystem::remove(gate);
  ASSERT_TRUE(reaches(id, AsyncTaskStatus::CANCELED));
  EXPECT_EQ(listed(), Rows{"3"});
  // A canceled task gives 602 once and is removed, so the next request gives 130.
  EXPECT_EQ(statusOf(send(GetAsyncTaskResultRequest(id, AsyncTaskType::REPAIR_BITCODES))),
            (Status{602, "Asynchronous task has been canceled"}));
  EXPECT_EQ(statusOf(send(GetAsyncTaskResultRequest(id, AsyncTaskType::REPAIR_BITCODES))).first,
            130u);
  // A new repair goes on with the rest.
  EXPECT_EQ(repairNow(), repaired);
  EXPECT_EQ(listed(), Rows{});
}

TEST_F(BitcodeRepairTest, CancelingAFinishedTaskChangesNothing) {
  startRepairing();
  addListedPhoto(1);
  unsigned long long const id = repairLater();
  // Once the task has finished, a cancel still reports success. The stored reply stays available
  // to the result request.
  ASSERT_TRUE(reaches(id, AsyncTaskStatus::FINISHED));
  EXPECT_EQ(statusOf(send(CancelAsyncTaskRequest(id))).first, 0u);
  EXPECT_EQ(statusOf(send(GetAsyncTaskResultRequest(id, AsyncTaskType::REPAIR_BITCODES))),
            repaired);
}

}  // namespace
}  // namespace qor::tessiv::testing
