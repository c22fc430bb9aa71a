/*
 * Tests getSortedListOfFiles against a small tree rebuilt for each test. It checks which files the
 * listing keeps for given extensions and exclusion texts, and how it treats hidden files and
 * folders, letter case, symbolic links and a folder named like a file. It also checks whether full
 * paths or bare names come back. Last, it covers how a missing folder, a file passed as the folder
 * and an unreadable folder are reported.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qor/independent/FileNames.hpp"

namespace qor::independent {
namespace {

namespace fs = std::filesystem;
using Files = std::deque<std::string>;

// A fresh folder tree per test, removed afterwards.
class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id plus a counter keeps roots apart across tests and across test processes that
    // share the temporary folder.
    static std::atomic<int> counter{0};
    root_ = fs::path(::testing::TempDir()) /
            ("qor-file-list-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears anything an earlier run left under the same name.
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const char* file : {"b.jpg", "A.JPG", ".x.jpg", ".jpg", "notes.txt", ".hidden/c.jpg",
                             "sub/b.jpg", "sub/d.Jpg", "sub/e.png", "sub/.git/g.jpg",
                             "sub/thumbs_t.jpg", "thumbs/f.jpg", "folder.jpg/h.jpg"}) {
      write(file);
    }
    // A linked folder, a file link whose target is a .png, and a link to nothing; the table
    // expects only link.jpg, judged by its own name.
    fs::create_directory_symlink(root_ / "sub", root_ / "linkdir");
    fs::create_symlink(root_ / "sub" / "e.png", root_ / "link.jpg");
    fs::create_symlink(root_ / "nowhere.jpg", root_ / "dangling.jpg");
  }

  void TearDown() override {
    std::error_code ignored;
    // The unreadable-folder test strips every permission from sub; giving the owner back its
    // rights lets remove_all delete what is inside.
    fs::permissions(root_ / "sub", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  void write(const std::string& relative) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }

  // Full paths as the listing composes them from the root argument.
  Files full(const std::vector<std::string>& relatives) const {
    Files files;
    // Joined with "/" as text, not as fs::path, to match the listing's own strings exactly.
    for (const auto& relative : relatives) files.push_back(root_.string() + "/" + relative);
    return files;
  }

  fs::path root_;
};

// Extensions match file names in any case, so A.JPG and d.Jpg are kept for ".jpg", but the list
// itself must be lower case with the dot. As the cases show, an exclusion text drops any path
// containing it: "thumbs" also drops sub/thumbs_t.jpg, and an empty text drops all.
TEST_F(FileListTest, FilterTable) {
  const struct {
    const char* name;
    std::vector<std::string> extensions;
    std::vector<std::string> exclusions;
    std::vector<std::string> expected;  // relative to the root, sorted
  } cases[] = {
      {"jpg everywhere; hidden folders, folder links and dangling links skipped",
       {".jpg"},
       {},
       {".jpg", ".x.jpg", "A.JPG", "b.jpg", "folder.jpg/h.jpg", "link.jpg", "sub/b.jpg",
        "sub/d.Jpg", "sub/thumbs_t.jpg", "thumbs/f.jpg"}},
      {"exclusion matches folder and file names",
       {".jpg"},
       {"thumbs"},
       {".jpg", ".x.jpg", "A.JPG", "b.jpg", "folder.jpg/h.jpg", "link.jpg", "sub/b.jpg",
        "sub/d.Jpg"}},
      {"several extensions and exclusions",
       {".png", ".jpg"},
       {"/sub/", "folder"},
       {".jpg", ".x.jpg", "A.JPG", "b.jpg", "link.jpg", "thumbs/f.jpg"}},
      {"png only", {".png"}, {}, {"sub/e.png"}},
      {"empty exclusion text drops everything", {".jpg"}, {""}, {}},
      {"empty extension list keeps nothing", {}, {}, {}},
      {"extension list is not lower-cased", {".JPG"}, {}, {}},
      {"extension list needs the dot", {"jpg"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(getSortedListOfFiles(root_.string(), c.extensions, c.exclusions, false),
              full(c.expected));
  }
}

TEST_F(FileListTest, NamesOnlyKeepsDuplicateNames) {
  // Names alone, in byte order, so capitals sort before lower case; b.jpg appears twice, once from
  // the root and once from sub.
  EXPECT_EQ(getSortedListOfFiles(root_.string(), {".jpg"}, {}, true),
            (Files{".jpg", ".x.jpg", "A.JPG", "b.jpg", "b.jpg", "d.Jpg", "f.jpg", "h.jpg",
                   "link.jpg", "thumbs_t.jpg"}));
}

TEST_F(FileListTest, FolderArgumentWithTrailingSlashIsNotDoubled) {
  // The expected path has one slash between the root and sub.
  EXPECT_EQ(getSortedListOfFiles(root_.string() + "/", {".png"}, {}, false), full({"sub/e.png"}));
}

TEST_F(FileListTest, MissingFolderGivesEmptyResult) {
  // A missing folder or an empty string gives an empty list rather than an error.
  EXPECT_TRUE(getSortedListOfFiles((root_ / "missing").string(), {".jpg"}, {}, false).empty());
  EXPECT_TRUE(getSortedListOfFiles("", {".jpg"}, {}, false).empty());
}

TEST_F(FileListTest, FileAsFolderRaisesFileSystemError) {
  try {
    getSortedListOfFiles((root_ / "b.jpg").string(), {".jpg"}, {}, false);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    // rfind from position 0 tests that the message starts with the prefix; the next check demands
    // some detail after it.
    EXPECT_EQ(text.rfind("BoostFileSystemError: ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("BoostFileSystemError: ").size());
  }
}

TEST_F(FileListTest, UnreadableFolderRaisesFileSystemError) {
  // Permission bits do not stop root, so the folder would still be read and no error raised.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  fs::permissions(root_ / "sub", fs::perms::none);
  try {
    getSortedListOfFiles(root_.string(), {".jpg"}, {}, false);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("BoostFileSystemError: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace qor::independent
