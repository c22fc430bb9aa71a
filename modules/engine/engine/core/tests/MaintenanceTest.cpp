// Compacting, backing up and checking the database, the client's own update
// steps and the library summary.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "qor/tessiv/engine/messages/replies/DatabaseIntegrityReply.hpp"
#include "qor/tessiv/engine/messages/replies/TessivInfoReply.hpp"
#include "qor/tessiv/engine/messages/replies/UpdateStepsReply.hpp"
#include "qor/tessiv/engine/messages/requests/AddUpdateStepRequest.hpp"
#include "qor/tessiv/engine/messages/requests/BackupDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CheckDatabaseIntegrityRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetTessivInfoRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetUpdateStepsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/OptimizeDatabaseRequest.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/LinkSwapper.hpp"
#include "qor/testing/LogCapture.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using Rows = std::vector<std::string>;
namespace fs = std::filesystem;

// Fixture whose SetUp writes two photo rows straight into the database before any engine starts.
// Later counts of 2 (the backups, the summary) come from these rows.
class MaintenanceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    db().exec(
        "INSERT INTO images (file_uri, analysis_status) VALUES ('file:///a.jpg', 1), "
        "('file:///b.jpg', 0)");
  }
  // The temporary copies left in the folder.
  Rows leftovers(fs::path const& path) const {
    Rows names;
    // Only the folder's top level is scanned, and any name containing ".backup-" counts as a
    // temporary left behind.
    for (auto const& entry : fs::directory_iterator(path)) {
      std::string const name = entry.path().filename().string();
      if (name.find(".backup-") != std::string::npos) names.push_back(name);
    }
    return names;
  }
  Status backup(std::string const& destination) {
    return statusOf(send(BackupDatabaseRequest(destination)));
  }
};

// The status that every successful backup is expected to return.
Status const kBackedUp{0, "BackupDatabaseRequest was successful"};

TEST_F(MaintenanceTest, OptimisingDropsOnlyRegionsNoPhotoUses) {
  // Region 1 is tied to photo 1 through region_relations, while region 2 is tied to nothing. Both
  // rows are written before the engine starts.
  db().exec(
      "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES (1, 'S', 1, 0);"
      "INSERT INTO regions (id, region_number, region_data, region_type) VALUES (1, 0, 'used', 1), "
      "(2, 0, 'orphan', 1);"
      "INSERT INTO images_plugins_relations VALUES (1, 1);"
      "INSERT INTO region_relations (image_id, region_id, plugin_id) VALUES (1, 1, 1);");
  start(settings());
  EXPECT_EQ(statusOf(send(OptimizeDatabaseRequest())),
            (Status{0, "OptimizeDatabaseRequest was successful"}));
  EXPECT_EQ(rows("SELECT region_data FROM regions"), Rows{"used"});
}

TEST_F(MaintenanceTest, ABackupIsACompleteCopyThatReplacesAnEarlierOne) {
  start(settings());
  fs::create_directory(folder.path() / "backups");
  std::string const destination = (folder.path() / "backups" / "copy.db").string();
  EXPECT_EQ(backup(destination), kBackedUp);
  // The copy is opened directly as a database, so it must be a complete, consistent file rather
  // than just a file with the right name.
  EXPECT_EQ(RawDb(destination).value("PRAGMA quick_check"), "ok");
  EXPECT_EQ(RawDb(destination).value("SELECT count(*) FROM images"), "2");

  // A third row is written behind the engine's back. The second backup must then show 3 photos,
  // proving the earlier copy was replaced and not kept.
  db().exec("INSERT INTO images (file_uri, analysis_status) VALUES ('file:///c.jpg', 0)");
  EXPECT_EQ(backup(destination), kBackedUp);
  EXPECT_EQ(RawDb(destination).value("SELECT count(*) FROM images"), "3");
  // Replacing the copy leaves no temporary in the destination folder.
  EXPECT_EQ(leftovers(folder.path() / "backups"), Rows{});
}

TEST_F(MaintenanceTest, AFailedBackupLeavesThePreviousOne) {
  // The destination used to be removed before the copy was written, so a
  // copy that failed lost the backup that was there.
  start(settings());
  std::string const destination = folder.file("copy.db");
  EXPECT_EQ(backup(destination), kBackedUp);

  // A folder that does not exist: nothing can be written there.
  Status const failed = backup((folder.path() / "gone" / "copy.db").string());
  EXPECT_EQ(failed.first, 401);
  EXPECT_NE(failed.second.find("Can not create file"), std::string::npos) << failed.second;

  // Damage a page of a table only the copy reads, so the copy fails midway.
  db().exec(
      "CREATE TABLE filler (data BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i "
      "+ 1 FROM n WHERE i < 64) INSERT INTO filler SELECT randomblob(3000) FROM n;");
  // Every connection is closed first, so that the checkpoint can move all WAL content into the
  // main file and truncate the WAL. The raw write below then hits the pages that readers will
  // actually load.
  handler.reset();
  utility::make_static<engine::database::sqlite::DatabaseInterface>().reset();
  db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
  auto const pageSize = std::stoul(value("PRAGMA page_size"));
  auto const pages = std::stoul(value("PRAGMA page_count"));
  {
    std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
    // Page numbers start at 1, so this offset is page pages-19. For example, with a page size of
    // 4096 and 100 pages, the offset is 80 × 4096 = 327680, which is page 81.
    file.seekp(static_cast<std::streamoff>((pages - 20) * pageSize));
    std::string const garbage(pageSize, '\xff');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  start(settings());
  // After the restart, the copy reads the damaged page and fails. The earlier backup must still
  // hold 2 photos, pass quick_check, and have no temporary left beside it.
  EXPECT_NE(backup(destination), kBackedUp);
  EXPECT_EQ(RawDb(destination).value("SELECT count(*) FROM images"), "2");
  EXPECT_EQ(RawDb(destination).value("PRAGMA quick_check"), "ok");
  EXPECT_EQ(leftovers(folder.path()), Rows{});
}

// A backup into a folder where other users may rename and create entries was
// written by the name of its temporary: a symbolic link put in its place
// received the copy, readable by everybody, in a folder of that user's choice.
TEST_F(MaintenanceTest, ALinkPutInPlaceOfTheTemporaryReceivesNothing) {
  start(settings());
  fs::path const shared = folder.path() / "shared";
  fs::path const elsewhere = folder.path() / "elsewhere";
  fs::create_directory(shared);
  fs::create_directory(elsewhere);
  // Opening the shared folder to everyone mimics a place where other users can rename and create
  // entries.
  fs::permissions(shared, fs::perms::all);
  qor::testing::LinkSwapper swapper(shared, elsewhere, ".backup-");
  Status answer;
  {
    // The connection logs the statement's parameter just before running it.
    qor::testing::LogHook const racer("tessiv_log", [&](std::string const&) { swapper.swap(); });
    answer = backup((shared / "copy.db").string());
  }
  EXPECT_EQ(swapper.swaps(), 1);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  // The link never becomes the backup either.
  EXPECT_EQ(answer.first, 401);
  // An rfind at position 0 that returns 0 is a prefix test, so only the start of the message is
  // fixed.
  EXPECT_EQ(answer.second.rfind("RequestHandler: BackupDatabaseRequest: Backup failed. The copy "
                                "was replaced while it was written: ",
                                0),
            0u)
      << answer.second;
  // symlink_status does not follow links, so copy.db must be absent even as a dangling link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(shared / "copy.db")));
  // Whatever regular file remains in the shared folder must be readable and writable by its owner
  // only.
  for (auto const& entry : fs::directory_iterator(shared)) {
    if (!entry.is_symlink()) {
      EXPECT_EQ(entry.status().permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
          << entry.path();
    }
  }
}

TEST_F(MaintenanceTest, TheOpenDatabaseFilesAreNeverADestination) {
  // Naming the live database removed it under open connections.
  start(settings());
  fs::create_symlink(database, folder.file("link.db"));
  // These are the live file, its WAL and shared-memory files, a link to it, and a path through
  // ".". Each is refused, so the refusal does not depend on the exact spelling of the path.
  for (std::string const& live :
       {database, database + "-wal", database + "-shm", folder.file("link.db"),
        (folder.path() / "." / "backend.db").string()}) {
    EXPECT_EQ(backup(live),
              (Status{401,
                      "RequestHandler: BackupDatabaseRequest: Backup failed. Can not remove "
                      "existing destination file: " +
                          live}));
  }
  // The engine still answers and the database still passes quick_check, so nothing was removed
  // under the open connections.
  EXPECT_EQ(as<TessivInfoReply>(send(GetTessivInfoRequest())).imageCount(), 2u);
  EXPECT_EQ(value("PRAGMA quick_check"), "ok");
}

TEST_F(MaintenanceTest, OnlyAnAbsentTargetOrAnOwnRegularFileIsReplaced) {
  // A folder answered "cannot rename: Is a directory" after the copy was
  // written, and a FIFO, a link or a device node was replaced by the copy.
  start(settings());
  fs::create_directory(folder.file("folder.db"));
  std::ofstream(folder.file("elsewhere.db")) << "kept";
  fs::create_symlink(folder.file("elsewhere.db"), folder.file("link.db"));
  // The test stops here if the FIFO cannot be made, since its checks below would mean nothing.
  ASSERT_EQ(::mkfifo(folder.file("fifo.db").c_str(), 0600), 0);
  std::string const device = folder.file("null.db");
  fs::create_symlink("/dev/null", device);
  // The four targets are a directory, a link to a regular file, a FIFO, and a link to /dev/null.
  // Each gets the same 401 refusal.
  for (std::string const& target :
       {folder.file("folder.db"), folder.file("link.db"), folder.file("fifo.db"), device}) {
    EXPECT_EQ(backup(target), (Status{401,
                                      "RequestHandler: BackupDatabaseRequest: Backup failed. "
                                      "Destination is not a regular file of this user: " +
                                          target}));
  }
  // Every refused target is left exactly as it was, including the file the link points to.
  EXPECT_TRUE(fs::is_directory(folder.file("folder.db")));
  EXPECT_TRUE(fs::is_symlink(folder.file("link.db")));
  EXPECT_EQ(qor::testing::readFile(folder.file("elsewhere.db")), "kept");
  EXPECT_TRUE(fs::is_fifo(folder.file("fifo.db")));
  EXPECT_EQ(leftovers(folder.path()), Rows{});

  std::string const copy = folder.file("copy.db");
  EXPECT_EQ(backup(copy), kBackedUp);
  // A fresh copy is created with owner read and write permissions only.
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(MaintenanceTest, ASoundDatabasePassesTheIntegrityCheck) {
  start(settings());
  EXPECT_TRUE(
      as<DatabaseIntegrityReply>(send(CheckDatabaseIntegrityRequest())).hasIntactIntegrity());
}

TEST_F(MaintenanceTest, UserUpdateStepsAreRecordedOnce) {
  start(settings());
  Status const added{0, "AddUpdateStepRequest was successful"};
  // Adding the same step twice succeeds both times. The list below nevertheless holds it once,
  // after a step that was recorded before this test added anything.
  EXPECT_EQ(statusOf(send(AddUpdateStepRequest("plugin-step-1"))), added);
  EXPECT_EQ(statusOf(send(AddUpdateStepRequest("plugin-step-1"))), added);
  EXPECT_EQ(as<UpdateStepsReply>(send(GetUpdateStepsRequest())).updateSteps(),
            (Rows{"update-ai-zk4", "plugin-step-1"}));
}

TEST_F(MaintenanceTest, TheSummaryCountsPhotosAndTheAnnotationsInUse) {
  start(settings());
  auto const empty = as<TessivInfoReply>(send(GetTessivInfoRequest()));
  EXPECT_EQ(empty.imageCount(), 2u);
  EXPECT_TRUE(empty.annotationStatistics().empty());
  db().exec(
      "INSERT INTO annotations (annotation, images_count) VALUES ('dog', 2), ('unused', 0), "
      "('cat', 1)");
  auto const info = as<TessivInfoReply>(send(GetTessivInfoRequest()));
  // The annotation with images_count 0 is left out of the statistics.
  EXPECT_EQ(info.annotationStatistics(),
            (TessivInfoReply::AnnotationStatistics{{"dog", 2}, {"cat", 1}}));
}

}  // namespace
}  // namespace qor::tessiv::testing
