#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.hpp"
#include "implementation_wrapper/ModelCompilation.hpp"
#include "qor/testing/Files.hpp"

namespace qor::neural_net_interface::implementation_wrapper {
namespace {

namespace fs = std::filesystem;
using testing::expectThrowWithMessage;

class ModelCompilationTest : public testing::CacheFixture {
 protected:
  // Leaves a file inside a cache entry, so that a test can tell a reused
  // entry from a replaced one.
  static void mark(const fs::path& entry) { testing::writeFile(entry / "marker", "kept"); }
  static bool marked(const fs::path& entry) { return fs::exists(entry / "marker"); }
};

TEST_F(ModelCompilationTest, CompiledBundlePathsAreReturnedUnchanged) {
  for (const bool force : {false, true}) {
    EXPECT_EQ(_compileModel("/nowhere/Net.mlmodelc", force), "/nowhere/Net.mlmodelc");
  }
  EXPECT_FALSE(fs::exists(cacheFolder()));
  // The test is exact and case-sensitive: this one goes to the compiler.
  EXPECT_THROW(_compileModel((temp_.path() / "model.MLMODELC").string(), false),
               std::runtime_error);
}

TEST_F(ModelCompilationTest, FirstUseCompilesLaterUsesReuse) {
  const fs::path model = copyModel("identity", "a/Net.mlmodel");
  const std::string entry = _compileModel(model.string(), false);
  EXPECT_EQ(entry, entryFor(model).string());
  EXPECT_TRUE(fs::is_directory(entry));
  EXPECT_TRUE(fs::exists(fs::path(entry) / "model.onnx"));
  EXPECT_TRUE(fs::exists(fs::path(entry) / kCompiledFromFileName));
  mark(entry);

  EXPECT_EQ(_compileModel(model.string(), false), entry);
  EXPECT_TRUE(marked(entry)) << "the cached entry is reused";

  EXPECT_EQ(_compileModel(model.string(), true), entry);
  EXPECT_FALSE(marked(entry)) << "a forced compilation replaces the entry";
  EXPECT_TRUE(fs::exists(fs::path(entry) / "model.onnx"));
}

TEST_F(ModelCompilationTest, EachContentOfAModelFileHasItsOwnEntry) {
  // A stale compiled copy must not outlive a change of the model file, nor
  // serve another file that merely has the same name.
  const fs::path model = copyModel("identity", "a/Net.mlmodel");
  const std::string entry = _compileModel(model.string(), false);
  mark(entry);

  fs::last_write_time(model, fs::last_write_time(model) + std::chrono::seconds(5));
  EXPECT_EQ(_compileModel(model.string(), false), entry);
  EXPECT_TRUE(marked(entry)) << "the same bytes with a new modification time reuse the entry";

  const fs::path sameBytes = copyModel("identity", "elsewhere/Net.mlmodel");
  EXPECT_EQ(_compileModel(sameBytes.string(), false), entry);
  EXPECT_TRUE(marked(entry)) << "the same bytes in another folder reuse the entry";

  const fs::path other = copyModel("identity_changed", "b/Net.mlmodel");
  const std::string otherEntry = _compileModel(other.string(), false);
  EXPECT_EQ(otherEntry, entryFor(other).string());
  EXPECT_NE(otherEntry, entry) << "another file of the same name is compiled for itself";
  const std::string bytes = qor::testing::readFile(fs::path(otherEntry) / "model.onnx");
  EXPECT_NE(bytes.find("changed"), std::string::npos);

  copyModel("identity_changed", "a/Net.mlmodel");
  EXPECT_EQ(_compileModel(model.string(), false), otherEntry) << "a changed file, a new entry";

  // Nothing but the two entries is left behind in the cache folder: no
  // staging folder and no entry moved aside.
  std::vector<std::string> entries;
  for (const auto& item : fs::directory_iterator(cacheFolder())) {
    entries.push_back(item.path().string());
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> expected = {entry, otherEntry};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
}

// Runs `body(i)` for i = 0 … count - 1 in as many forked processes at once;
// returns how many of them ended otherwise than with code 0.
int failedProcesses(int count, const std::function<bool(int)>& body) {
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      bool passed = false;
      try {
        passed = body(i);
      } catch (...) {
      }
      std::_Exit(passed ? 0 : 1);
    }
    children.push_back(child);
  }
  int failed = 0;
  for (const pid_t child : children) {
    int status = 0;
    const bool ended = child != -1 && ::waitpid(child, &status, 0) == child;
    failed += ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
  }
  return failed;
}

// Entries were keyed by the model file's name alone, so a process compiling
// another model of that name replaced the entry another process had just
// been handed, which then loaded the wrong network or a half-replaced entry;
// a model compiled on another volume was even copied into its entry file by
// file while others read it.
TEST_F(ModelCompilationTest, ProcessesCompilingSameNamedModelsAtOnceEachReadTheirOwn) {
  const std::vector<fs::path> models = {copyModel("identity", "de/encoder_coreml.mlmodel"),
                                        copyModel("identity_changed", "fr/encoder_coreml.mlmodel")};
  std::vector<std::string> bytes;
  for (const fs::path& model : models) {
    bytes.push_back(qor::testing::readFile(model));
  }
  // Where the models are compiled: beside the cache, and on another volume
  // when the machine has a memory file system.
  std::vector<fs::path> compileFolders = {temp_.path()};
  struct stat cacheVolume {};
  struct stat memoryVolume {};
  if (::stat(temp_.path().c_str(), &cacheVolume) == 0 && ::stat("/dev/shm", &memoryVolume) == 0 &&
      cacheVolume.st_dev != memoryVolume.st_dev) {
    std::string pattern = "/dev/shm/qor-compile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    compileFolders.push_back(pattern);
  }
  for (const fs::path& compileFolder : compileFolders) {
    environment_.set("TMPDIR", compileFolder.string());
    fs::remove_all(cacheFolder());
    // Two processes per model; every fourth round forces a compilation,
    // which swaps the entry under the other process of that model.
    constexpr int kRounds = 60;
    const int failed = failedProcesses(4, [&](int i) {
      const std::size_t own = static_cast<std::size_t>(i) % models.size();
      for (int round = 0; round < kRounds; ++round) {
        const std::string entry = _compileModel(models[own].string(), round % 4 == i / 2);
        std::ifstream stream(fs::path(entry) / "model.onnx", std::ios::binary);
        const std::string read((std::istreambuf_iterator<char>(stream)),
                               std::istreambuf_iterator<char>());
        if (read != bytes[own]) {
          return false;
        }
      }
      return true;
    });
    EXPECT_EQ(failed, 0) << "processes that read another model's entry, a partial one or none, "
                         << "compiling in " << compileFolder;
  }
  if (compileFolders.size() > 1) {
    fs::remove_all(compileFolders.back());
  }
}

TEST_F(ModelCompilationTest, AModelThatCannotBeCompiledLeavesNoEntry) {
  const fs::path broken = temp_.path() / "Broken.mlmodel";
  testing::writeFile(broken, "this is no model");
  try {
    _compileModel(broken.string(), false);
    ADD_FAILURE() << "a broken model was compiled";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Unable to compile model on the device: ", 0), 0u)
        << e.what();
  }
  EXPECT_TRUE(!fs::exists(cacheFolder()) || fs::is_empty(cacheFolder()));
  // No half-made bundle is left in the temporary directory either.
  for (const auto& item : fs::directory_iterator(temp_.path())) {
    EXPECT_NE(item.path().filename().string().rfind("qor_compiled_", 0), 0u) << item.path();
  }
}

TEST_F(ModelCompilationTest, RefusesAPathThatNamesNoFile) {
  copyModel("identity", "a/Net.mlmodel");
  fs::create_directories(cacheFolder());
  mark(cacheFolder());
  EXPECT_THROW(_compileModel((temp_.path() / "a/").string(), true), std::runtime_error);
  EXPECT_TRUE(marked(cacheFolder())) << "the cache folder itself is never replaced";
}

TEST_F(ModelCompilationTest, CacheFolderThatCannotBeCreatedIsReported) {
  const fs::path notADirectory = temp_.path() / "file";
  testing::writeFile(notADirectory, "");
  environment_.set("XDG_CACHE_HOME", notADirectory.string());
  const fs::path model = copyModel("identity", "Net.mlmodel");
  try {
    _compileModel(model.string(), false);
    ADD_FAILURE() << "no cache folder, yet compiled";
  } catch (const std::runtime_error& e) {
    const std::string expected =
        "neural_net_interface: CoreML: unable to create directory for compiled models: " +
        (notADirectory / "qor_neural_net_interface").string() + ": ";
    EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
  }
}

// The cache lay in the shared temporary directory (/tmp), made with the
// default mode and never checked for its owner: another user could make the
// folder first and plant or swap the bundles this process loads and runs.
TEST_F(ModelCompilationTest, CacheIsAPrivateFolderInTheUsersCacheDirectory) {
  const fs::path model = copyModel("identity", "a/Net.mlmodel");
  struct Case {
    const char* what;
    std::optional<std::string> cacheHome;
    std::optional<std::string> home;
    fs::path folder;  // the cache folder expected
    fs::path made;    // the topmost folder the call has to make
  };
  const fs::path root = temp_.path();
  const std::vector<Case> cases = {
      {"XDG_CACHE_HOME", (root / "x/cache").string(), (root / "unused").string(),
       root / "x/cache/qor_neural_net_interface", root / "x"},
      {"HOME without XDG_CACHE_HOME", std::nullopt, (root / "home").string(),
       root / "home/.cache/qor_neural_net_interface", root / "home"},
      {"a relative XDG_CACHE_HOME counts as none", "relative/cache", (root / "other").string(),
       root / "other/.cache/qor_neural_net_interface", root / "other"},
  };
  for (const Case& c : cases) {
    environment_.set("XDG_CACHE_HOME", c.cacheHome);
    environment_.set("HOME", c.home);
    const std::string entry = _compileModel(model.string(), false);
    EXPECT_EQ(fs::path(entry).parent_path(), c.folder) << c.what;
    for (fs::path folder = c.folder;; folder = folder.parent_path()) {
      EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << c.what << ": " << folder;
      if (folder == c.made) break;
    }
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "qor_neural_net_interface"))
      << "nothing is cached in the temporary directory";

  // A cache folder of our own that others may enter is closed to them.
  fs::permissions(cases[0].folder, fs::perms::all);
  environment_.set("XDG_CACHE_HOME", cases[0].cacheHome);
  _compileModel(model.string(), false);
  EXPECT_EQ(fs::status(cases[0].folder).permissions(), fs::perms::owner_all);
}

TEST_F(ModelCompilationTest, CacheFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only the super-user can make a folder that another user owns";
  }
  const fs::path folder = temp_.path() / "cache" / "qor_neural_net_interface";
  fs::create_directories(folder);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  const fs::path model = copyModel("identity", "Net.mlmodel");
  expectThrowWithMessage<std::runtime_error>(
      [&] { _compileModel(model.string(), false); },
      "neural_net_interface: CoreML: unable to create directory for compiled models: " +
          folder.string() + ": owned by another user");
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace qor::neural_net_interface::implementation_wrapper
