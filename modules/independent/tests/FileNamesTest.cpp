/*
 * Checks the path helpers of FileNames through table-driven GoogleTest cases: extension extraction
 * with lower-casing, matching an extension against one value or a set, the fixed format sets and
 * the per-format predicates built on them, splitting text on a delimiter, and replacing
 * backslashes. Each table pairs an input with its expected output, and the loop adds the input to
 * any failure message. Together the rows show that the extension runs from the last dot in the
 * whole path to its end, and that matching compares that lower-cased text exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "qor/independent/FileNames.hpp"

namespace qor::independent {
namespace {

// The expected value is everything from the last dot to the end, with ASCII letters lower-cased. A
// dot in a folder name counts, so "/a.b/c" yields ".b/c". A path with no dot, or an empty path,
// yields an empty string.
TEST(GetExtensionTest, Table) {
  const struct {
    std::string path;
    std::string extension;
  } cases[] = {
      {"IMG_0001.JPG", ".jpg"},
      {"archive.tar.gz", ".gz"},
      {"noextension", ""},
      {"", ""},
      {"/photos.2020/IMG", ".2020/img"},
      {"/a.b/c", ".b/c"},
      {"ends.", "."},
      {".jpg", ".jpg"},
      {"/x/.hidden.CR3", ".cr3"},
      {"C:\\Pics\\A.NEF", ".nef"},
      // Only A to Z are lower-cased; other bytes stay as they are.
      {"x.\xC3\x89JPG", ".\xC3\x89jpg"},
      {"x.[Z]@", ".[z]@"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(getExtension(c.path), c.extension) << c.path;
  }
}

// Only the path's extension is lower-cased, not the wanted one, so ".CR2" never matches. The
// wanted text must include the dot and equal the last-dot extension in full, so ".cr", "cr2" and
// ".tar.gz" all fail.
TEST(HasExtensionTest, ComparesLowerCasedExtensionExactly) {
  const struct {
    std::string path;
    std::string extension;
    bool expected;
  } cases[] = {
      {"a.CR2", ".cr2", true},        {"a.cr2", ".CR2", false},  {"a.cr2", "cr2", false},
      {"a.cr2", ".cr", false},        {"a.cr22", ".cr2", false}, {"dir.cr2/a", ".cr2", false},
      {"a.tar.gz", ".tar.gz", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hasExtension(c.path, c.extension), c.expected) << c.path << " " << c.extension;
  }
  // The set overload is true when the path's lower-cased extension is a member. "jpg" has no dot,
  // so its extension is empty and matches nothing.
  const std::unordered_set<std::string> images = {".jpg", ".png"};
  EXPECT_TRUE(hasExtension("x/Y.JPG", images));
  EXPECT_TRUE(hasExtension("y.png", images));
  EXPECT_FALSE(hasExtension("y.gif", images));
  EXPECT_FALSE(hasExtension("jpg", images));
}

// Each getter is compared with a complete set, so adding or dropping any extension breaks this
// test. ".dng" is in both the raw and the DNG sets, which the format table below relies on.
TEST(ExtensionSetsTest, MembersAreExactlyTheFixedLists) {
  using Set = std::unordered_set<std::string>;
  EXPECT_EQ(getRawExtensions(),
            (Set{".3fr", ".arw", ".cr2", ".cr3", ".crw", ".dcr", ".dng", ".erf", ".gpr",
                 ".iiq", ".kdc", ".mef", ".mos", ".mrw", ".nef", ".nrw", ".orf", ".pef",
                 ".ppm", ".raf", ".raw", ".rwl", ".rw2", ".sr2", ".srf", ".srw", ".x3f"}));
  EXPECT_EQ(getRawExtensions().size(), 27u);
  EXPECT_EQ(getDngExtensions(), (Set{".dng"}));
  EXPECT_EQ(getTiffExtensions(), (Set{".tif", ".tiff"}));
  EXPECT_EQ(getHeicExtensions(), (Set{".heic", ".heif"}));
  EXPECT_EQ(getPsdExtensions(), (Set{".psd"}));
  EXPECT_EQ(getVideoExtensions(), (Set{".3g2", ".3gp", ".avi", ".m2v", ".m4v", ".mkv", ".mov",
                                       ".mp4", ".mpeg", ".mpg", ".ogv", ".webm", ".wmv"}));
}

// Editing the returned set must not reach later calls or hasRawFormat. The copy loses ".cr2" and
// gains ".jpg", yet a fresh getter call and the predicate still see the fixed list.
TEST(ExtensionSetsTest, GettersReturnIndependentCopies) {
  auto raw = getRawExtensions();
  raw.erase(".cr2");
  raw.insert(".jpg");
  EXPECT_TRUE(getRawExtensions().count(".cr2"));
  EXPECT_FALSE(getRawExtensions().count(".jpg"));
  EXPECT_TRUE(hasRawFormat("a.cr2"));
  EXPECT_FALSE(hasRawFormat("a.jpg"));
}

TEST(FormatTestsTest, Table) {
  // These are bit flags, so one row states all six predicate results. For example, RAW | DNG = 3
  // for "x.DNG" expects only hasRawFormat and hasDngFormat to be true. "x.tiff/" has ".tiff/" as
  // its extension and so matches nothing.
  enum : unsigned { RAW = 1, DNG = 2, TIFF = 4, HEIC = 8, PSD = 16, VIDEO = 32 };
  const struct {
    std::string path;
    unsigned formats;
  } cases[] = {
      {"x.DNG", RAW | DNG}, {"x.dng", RAW | DNG}, {"x.ppm", RAW},    {"x.CR3", RAW},
      {"x.x3f", RAW},       {"x.tif", TIFF},      {"x.TIFF", TIFF},  {"x.heic", HEIC},
      {"x.HEIF", HEIC},     {"x.psd", PSD},       {"x.mpeg", VIDEO}, {"x.mpe", 0},
      {"x.MP4", VIDEO},     {"x.webm", VIDEO},    {"x.jpg", 0},      {"dng", 0},
      {"x.dng.jpg", 0},     {"x.tiff/", 0},       {"", 0},
  };
  for (const auto& c : cases) {
    // The trace attaches the path to every one of the six expectations below.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(hasRawFormat(c.path), (c.formats & RAW) != 0);
    EXPECT_EQ(hasDngFormat(c.path), (c.formats & DNG) != 0);
    EXPECT_EQ(hasTiffFormat(c.path), (c.formats & TIFF) != 0);
    EXPECT_EQ(hasHeicFormat(c.path), (c.formats & HEIC) != 0);
    EXPECT_EQ(hasPsdFormat(c.path), (c.formats & PSD) != 0);
    EXPECT_EQ(hasVideoFormat(c.path), (c.formats & VIDEO) != 0);
  }
}

// Empty pieces before and between delimiters are kept, but nothing follows a trailing delimiter.
// So "a,b," gives two pieces, "," gives one empty piece and empty text gives none. The NUL row is
// built with an explicit length so the delimiter byte stays in the string.
TEST(SplitTest, Table) {
  using Pieces = std::vector<std::string>;
  const struct {
    std::string text;
    char delimiter;
    Pieces pieces;
  } cases[] = {
      {"a,,b", ',', {"a", "", "b"}},
      {"a,b,", ',', {"a", "b"}},
      {",a", ',', {"", "a"}},
      {"", ',', {}},
      {",", ',', {""}},
      {",,", ',', {"", ""}},
      {"abc", ',', {"abc"}},
      {"a b;c", ';', {"a b", "c"}},
      {"a,b", ';', {"a,b"}},
      {std::string("a\0b", 3), '\0', {"a", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split(c.text, c.delimiter), c.pieces) << "'" << c.text << "'";
  }
}

// Each backslash becomes one slash, so doubled backslashes stay doubled and existing slashes are
// left alone.
TEST(ReplacePathSeparatorsTest, Table) {
  const struct {
    std::string path;
    std::string replaced;
  } cases[] = {
      {"C:\\a\\b.jpg", "C:/a/b.jpg"},        {"\\\\server\\\\share", "//server//share"},
      {"/already/fine", "/already/fine"},    {"", ""},
      {"mixed\\and/both", "mixed/and/both"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replacePathSeparators(c.path), c.replaced);
  }
}

}  // namespace
}  // namespace qor::independent
