#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
  EXPECT_EQ(entry, (cacheFolder() / "Net.mlmodel").string());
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

TEST_F(ModelCompilationTest, AChangedModelFileIsCompiledAgain) {
  // A stale compiled copy must not outlive a change of the model file, nor
  // serve another file that merely has the same name.
  const fs::path model = copyModel("identity", "a/Net.mlmodel");
  const std::string entry = _compileModel(model.string(), false);
  mark(entry);

  fs::last_write_time(model, fs::last_write_time(model) + std::chrono::seconds(5));
  EXPECT_EQ(_compileModel(model.string(), false), entry);
  EXPECT_FALSE(marked(entry)) << "a new modification time makes a new entry";
  mark(entry);

  const fs::path other = copyModel("identity_changed", "b/Net.mlmodel");
  EXPECT_EQ(_compileModel(other.string(), false), entry);
  EXPECT_FALSE(marked(entry)) << "another file of the same name is compiled for itself";
  const std::string bytes = qor::testing::readFile(fs::path(entry) / "model.onnx");
  EXPECT_NE(bytes.find("changed"), std::string::npos);

  // Nothing but the entries is left behind in the cache folder.
  int entries = 0;
  for (const auto& item : fs::directory_iterator(cacheFolder())) {
    EXPECT_EQ(item.path().filename(), "Net.mlmodel");
    ++entries;
  }
  EXPECT_EQ(entries, 1);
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
  EXPECT_FALSE(fs::exists(cacheFolder() / "Broken.mlmodel"));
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
    EXPECT_EQ(_compileModel(model.string(), false), (c.folder / "Net.mlmodel").string()) << c.what;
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
  EXPECT_FALSE(fs::exists(folder / "Net.mlmodel"));
}

}  // namespace
}  // namespace qor::neural_net_interface::implementation_wrapper
