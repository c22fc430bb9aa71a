/*
 * Tests RegularFile, which opens a path only when, after following links, it names a regular file,
 * and reports open, missing or notRegular otherwise. The helpers write test files and read an
 * opened file whole through readAt. The tests cover which kinds of path open, refusing a FIFO
 * without blocking, positional reads that stop at the end of the file, and reopenPath reaching the
 * opened file after its name has been reused.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qor/independent/RegularFile.hpp"
#include "qor/testing/Fifo.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::independent {
namespace {

namespace fs = std::filesystem;
using State = RegularFile::State;
using qor::testing::Fifo;
using qor::testing::TempFolder;

// Binary mode writes the bytes unchanged. The temporary stream closes and flushes at the end of
// the statement.
void writeText(std::string const& path, std::string const& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sizes the buffer from size() and expects a single readAt from offset 0 to fill it.
std::string readAll(RegularFile const& file) {
  std::string text(file.size(), '\0');
  EXPECT_EQ(file.readAt(0, reinterpret_cast<unsigned char*>(text.data()), text.size()),
            text.size());
  return text;
}

// A link to a regular file opens. A dangling link or a missing parent folder counts as missing,
// while a folder or a link to /dev/null is notRegular. A file that did not open gives an empty
// reopenPath.
TEST(RegularFile, OpensOnlyRegularFiles) {
  TempFolder folder;
  writeText(folder.file("photo.jpg"), "abc");
  fs::create_directory(folder.file("folder.jpg"));
  fs::create_symlink(folder.file("photo.jpg"), folder.file("link.jpg"));
  fs::create_symlink(folder.file("gone.jpg"), folder.file("dangling.jpg"));
  fs::create_symlink("/dev/null", folder.file("device.jpg"));

  struct Case {
    std::string name;
    State state;
  };
  for (Case const& c : std::vector<Case>{{"photo.jpg", State::open},
                                         {"link.jpg", State::open},
                                         {"missing.jpg", State::missing},
                                         {"dangling.jpg", State::missing},
                                         {"missing/photo.jpg", State::missing},
                                         {"folder.jpg", State::notRegular},
                                         {"device.jpg", State::notRegular}}) {
    RegularFile const file(folder.file(c.name));
    EXPECT_EQ(file.state(), c.state) << c.name;
    EXPECT_EQ(file.isOpen(), c.state == State::open) << c.name;
    if (file.isOpen()) {
      EXPECT_EQ(file.size(), 3u);
      EXPECT_EQ(readAll(file), "abc");
    } else {
      EXPECT_EQ(file.reopenPath(), "") << c.name;
    }
  }
}

// A FIFO named like a photo made the loader's open wait for a writer that
// never came.
TEST(RegularFile, AFifoIsRefusedWithoutWaitingForAWriter) {
  TempFolder folder;
  Fifo const fifo(folder.file("photo.jpg"));
  // Starts as open, so the final check fails if the lambda never set it.
  State state = State::open;
  EXPECT_TRUE(fifo.finishesWithin(std::chrono::seconds(5),
                                  [&] { state = RegularFile(fifo.path()).state(); }));
  EXPECT_EQ(state, State::notRegular);
}

TEST(RegularFile, ReadsAtPositionsAndStopsAtTheEnd) {
  TempFolder folder;
  writeText(folder.file("data"), "0123456789");
  RegularFile const file(folder.file("data"));
  ASSERT_TRUE(file.isOpen());
  unsigned char buffer[8] = {};
  // Offset 6 of a 10-byte file leaves 4 bytes, so an 8-byte request returns 4. At offset 10, or at
  // the largest offset, nothing is read.
  EXPECT_EQ(file.readAt(6, buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, buffer + 4), "6789");
  EXPECT_EQ(file.readAt(10, buffer, 1), 0u);
  EXPECT_EQ(file.readAt(~0ull, buffer, 1), 0u) << "an offset no file can have reads nothing";
  // Reading from a file that never opened throws std::system_error instead of returning 0.
  EXPECT_THROW(RegularFile(folder.file("none")).readAt(0, buffer, 1), std::system_error);
}

// Libraries that open by name get a path to the very file that was checked,
// whatever becomes of its name afterwards.
TEST(RegularFile, ReopenPathNamesTheCheckedFile) {
  TempFolder folder;
  writeText(folder.file("photo.jpg"), "checked");
  // Built through a move, so reopenPath is checked on a moved-to object. The name is then removed
  // and replaced by a FIFO, yet reading through reopenPath still returns the original text.
  RegularFile moved(RegularFile(folder.file("photo.jpg")));
  ASSERT_TRUE(moved.isOpen());
  fs::remove(folder.file("photo.jpg"));
  ASSERT_EQ(::mkfifo(folder.file("photo.jpg").c_str(), 0600), 0);

  std::ifstream again(moved.reopenPath(), std::ios::binary);
  std::string text;
  again >> text;
  EXPECT_EQ(text, "checked");
}

}  // namespace
}  // namespace qor::independent
