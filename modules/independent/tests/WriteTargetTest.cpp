/*
 * Tests the checks WriteTarget offers before writing at a path. mayReplaceWith allows only a
 * missing path or a regular file owned by the current user, refusing links, folders, FIFOs and
 * devices. isOwnRegularFile is true only for such a file. createPrivateFile makes a new empty file
 * with mode 0600 and refuses existing paths and links. temporaryBeside and temporaryPrefix name
 * temporaries in the target's folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qor/independent/WriteTarget.hpp"
#include "qor/testing/Fifo.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::independent {
namespace {

namespace fs = std::filesystem;
using qor::testing::Fifo;
using qor::testing::TempFolder;

// A backup or drawing once replaced whatever lay at the client's path: a
// FIFO, a link, a device node or another user's file became a new regular
// file of the server's user.
TEST(WriteTarget, OnlyNothingOrAnOwnRegularFileMayBeReplaced) {
  TempFolder folder;
  std::ofstream(folder.file("own.db")) << "x";
  fs::create_directory(folder.file("folder.db"));
  fs::create_symlink(folder.file("own.db"), folder.file("link.db"));
  fs::create_symlink(folder.file("gone.db"), folder.file("dangling.db"));
  Fifo const fifo(folder.file("fifo.db"));
  struct Case {
    std::string name;
    bool allowed;
    // A missing path may be replaced but is not an own regular file. Only own.db passes both
    // checks.
    bool ownRegular;  // what a finished copy must still be
  };
  for (Case const& c : {Case{"absent.db", true, false}, Case{"own.db", true, true},
                        Case{"folder.db", false, false}, Case{"link.db", false, false},
                        Case{"dangling.db", false, false}, Case{"fifo.db", false, false}}) {
    EXPECT_EQ(mayReplaceWith(folder.file(c.name)), c.allowed) << c.name;
    EXPECT_EQ(isOwnRegularFile(folder.file(c.name)), c.ownRegular) << c.name;
  }
  EXPECT_FALSE(mayReplaceWith("/dev/null"));
  // A path under a regular file cannot exist, and it is refused rather than treated as absent.
  EXPECT_FALSE(mayReplaceWith(folder.file("own.db") + "/inside"));
}

TEST(WriteTarget, AnotherUsersFileMayNotBeReplaced) {
  // Giving the file another owner needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  TempFolder folder;
  std::string const theirs = folder.file("theirs.db");
  std::ofstream(theirs) << "x";
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(mayReplaceWith(theirs));
  EXPECT_FALSE(isOwnRegularFile(theirs));
}

TEST(WriteTarget, PrivateFilesAreNewAndForThisUserOnly) {
  TempFolder folder;
  // The umask is cleared around the call so the 0600 mode checked below comes from
  // createPrivateFile alone. It is restored before any assertion can end the test.
  mode_t const previous = ::umask(0);
  bool const made = createPrivateFile(folder.file("backup.db"));
  ::umask(previous);
  ASSERT_TRUE(made);
  struct stat found {};
  ASSERT_EQ(::stat(folder.file("backup.db").c_str(), &found), 0);
  EXPECT_EQ(found.st_mode & 07777, 0600u);
  EXPECT_EQ(found.st_size, 0);
  // An existing file and a link are both refused, and the link's target is not created through it.
  EXPECT_FALSE(createPrivateFile(folder.file("backup.db")));
  fs::create_symlink(folder.file("elsewhere.db"), folder.file("link.db"));
  EXPECT_FALSE(createPrivateFile(folder.file("link.db")));
  EXPECT_FALSE(fs::exists(folder.file("elsewhere.db")));
}

TEST(WriteTarget, TemporariesLieBesideTheTargetUnderItsPrefix) {
  // Two calls for the same target give different names. Each lies in the same folder and starts
  // with "." plus the file name plus ".backup-", followed by the process id and a dash.
  std::string const first = temporaryBeside("/some/folder/backup.db");
  std::string const second = temporaryBeside("/some/folder/backup.db");
  EXPECT_NE(first, second);
  EXPECT_EQ(temporaryPrefix("/some/folder/backup.db"), "/some/folder/.backup.db.backup-");
  EXPECT_EQ(first.rfind("/some/folder/.backup.db.backup-" + std::to_string(::getpid()) + "-", 0),
            0u);
}

}  // namespace
}  // namespace qor::independent
