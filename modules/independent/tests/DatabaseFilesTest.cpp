/*
 * Checks isLiveDatabaseFile, which takes a database path and a target path and tells whether
 * writing to the target would touch the database or one of its -wal, -shm or -journal companions.
 * Targets may reach it through dot segments, symbolic links (chained, relative, or pointing at a
 * companion that does not exist), hard links and a relative database name. Other files, names not
 * yet made and near-miss suffixes do not count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qor/independent/DatabaseFiles.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::independent {
namespace {

namespace fs = std::filesystem;
using qor::testing::TempFolder;

TEST(DatabaseFiles, TheDatabaseAndItsCompanionsAreLiveUnderAnyName) {
  TempFolder folder;
  fs::create_directory(folder.path() / "sub");
  std::string const database = folder.file("live.db");
  std::ofstream(database) << "x";
  std::ofstream(database + "-wal") << "x";
  std::ofstream(folder.file("other.db")) << "x";
  fs::create_symlink(database, folder.file("link.db"));
  // A hard link shares the database's file under another name and still counts.
  fs::create_hard_link(database, folder.file("hard.db"));
  // A link to a companion that does not exist yet: writing through it would
  // create the journal SQLite reads on its next open.
  fs::create_symlink(database + "-journal", folder.file("later.db"));
  fs::create_symlink(folder.file("later.db"), folder.file("chain.db"));
  // A relative link is resolved from the link's own folder, giving sub/../live.db-shm.
  fs::create_symlink("../live.db-shm", folder.file("sub/relative.db"));

  // Each target and whether it should count as the live database; the -shm and -journal companions
  // are never created, so they count by name alone.
  struct Case {
    std::string target;
    bool live;
  };
  // clang-format off
  Case const cases[] = {
      {database,                                        true},
      {database + "-wal",                               true},
      {database + "-shm",                               true},
      {database + "-journal",                           true},
      {(folder.path() / "." / "live.db").string(),      true},
      {(folder.path() / "sub" / ".." / "live.db").string(), true},
      {folder.file("link.db"),                          true},
      {folder.file("hard.db"),                          true},
      {folder.file("later.db"),                         true},
      {folder.file("chain.db"),                         true},
      {folder.file("sub/relative.db"),                  true},
      {folder.file("other.db"),                         false},
      {folder.file("new.db"),                           false},
      {database + "-walx",                              false},
      {folder.file("sub/live.db"),                      false},
      {folder.file("missing/live.db"),                  false},
  };
  // clang-format on
  for (Case const& c : cases) EXPECT_EQ(isLiveDatabaseFile(database, c.target), c.live) << c.target;

  // A relative database name is taken from the working folder.
  fs::path const before = fs::current_path();
  // From sub, "../live.db" names the database, while "live.db" names sub/live.db, which is not it.
  fs::current_path(folder.path() / "sub");
  EXPECT_TRUE(isLiveDatabaseFile("../live.db", database + "-wal"));
  EXPECT_FALSE(isLiveDatabaseFile("live.db", database));
  // EXPECT failures do not return, so the working folder is restored here for the tests that
  // follow.
  fs::current_path(before);
}

}  // namespace
}  // namespace qor::independent
