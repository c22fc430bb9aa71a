#include "qor/tessiv/engine/database/sqlite/PrivateCopy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "qor/testing/Files.hpp"

namespace qor::tessiv::engine::database::sqlite {
namespace {

namespace fs = std::filesystem;
using qor::tessiv::testing::RawDb;
using qor::tessiv::testing::TempFolder;

mode_t _mode(std::string const& path) {
  struct stat found {};
  return ::lstat(path.c_str(), &found) == 0 ? found.st_mode & 07777 : 0;
}

// A live database in WAL mode, as the engine and the server keep theirs.
class PrivateCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(shared);
    fs::create_directory(elsewhere);
    source.exec(
        "PRAGMA journal_mode=WAL; CREATE TABLE faces (descriptor BLOB);"
        "INSERT INTO faces VALUES (x'0102'), (x'0304');");
  }
  // What VACUUM INTO answers for the copy's target name.
  std::string vacuumInto(std::string const& target) {
    return source.tryExec("VACUUM INTO '" + target + "'");
  }

  TempFolder folder;
  std::string const shared = folder.file("shared");
  std::string const elsewhere = folder.file("elsewhere");
  RawDb source{folder.file("live.db")};
};

// A backup was written by name into a temporary that another user could
// replace in a shared folder: a symbolic link put in its place received a copy
// readable by everybody, in a folder of that user's choice.
TEST_F(PrivateCopyTest, WhatIsPutInPlaceOfTheFileReceivesNothing) {
  std::string const stolen = elsewhere + "/stolen.db";
  struct Case {
    char const* name;
    // Moves the copy's file to `moved` and puts something at its name.
    std::function<void(std::string const& name, std::string const& moved)> swap;
    char const* planted;  // what then lies at the name, read back after the copy
  };
  std::vector<Case> const cases = {
      {"nothing swapped", [](std::string const&, std::string const&) {}, nullptr},
      {"a symbolic link to another folder",
       [&](std::string const& name, std::string const& moved) {
         fs::rename(name, moved);
         fs::create_symlink(stolen, name);
       },
       nullptr},
      {"a file of someone else's",
       [](std::string const& name, std::string const& moved) {
         fs::rename(name, moved);
         qor::testing::writeFile(name, "");
         fs::permissions(name, fs::perms::all);
       },
       ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case const& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string const name = shared + "/.copy" + std::to_string(i);
    std::string const moved = shared + "/moved" + std::to_string(i);
    PrivateCopy const copy(name);
    ASSERT_TRUE(copy.isOpen());
    EXPECT_EQ(_mode(name), 0600u);
    c.swap(name, moved);

    EXPECT_EQ(vacuumInto(copy.vacuumTarget()), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(stolen)));
    if (c.planted != nullptr) {
      EXPECT_EQ(qor::testing::readFile(name), c.planted);
    }
    std::string const written = fs::exists(moved) ? moved : name;
    EXPECT_EQ(_mode(written), 0600u);
    RawDb copied(written);
    EXPECT_EQ(copied.value("SELECT hex(group_concat(descriptor, '')) FROM faces"), "01020304");
  }
  // The copy's journal was never a file.
  for (auto const& entry : fs::directory_iterator(shared)) {
    EXPECT_EQ(entry.path().string().find("journal"), std::string::npos) << entry.path();
  }
}

TEST_F(PrivateCopyTest, NoFileIsMadeWhereSomethingLies) {
  std::string const taken = shared + "/taken.db";
  qor::testing::writeFile(taken, "earlier");
  fs::create_symlink(elsewhere + "/target.db", shared + "/link.db");
  for (std::string const& path : {taken, shared + "/link.db", folder.file("missing/copy.db")}) {
    PrivateCopy const copy(path);
    EXPECT_FALSE(copy.isOpen()) << path;
    EXPECT_EQ(copy.vacuumTarget(), "") << path;
  }
  EXPECT_EQ(qor::testing::readFile(taken), "earlier");
  EXPECT_FALSE(fs::exists(elsewhere + "/target.db"));
}

// The copy's name hands over a descriptor by its number: only a private file
// of this user's is ever written through it, never another open file.
TEST_F(PrivateCopyTest, OnlyAPrivateFileOfThisUserIsWrittenThroughItsNumber) {
  PrivateCopy const copy(shared + "/.copy");
  std::string const target = copy.vacuumTarget();
  std::string const readable = folder.file("readable.db");
  qor::testing::writeFile(readable, "");
  fs::permissions(readable, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
  int const open = ::open(readable.c_str(), O_RDWR);
  std::string const vfs = target.substr(target.find('?'));
  for (std::string const& name : {"file:descriptor-" + std::to_string(open) + vfs,
                                  "file:descriptor-+" + std::to_string(open) + vfs,
                                  "file:other" + vfs, "file:descriptor-99999" + vfs}) {
    EXPECT_NE(vacuumInto(name), "") << name;
  }
  EXPECT_EQ(qor::testing::readFile(readable), "");
  ::close(open);
}

}  // namespace
}  // namespace qor::tessiv::engine::database::sqlite
