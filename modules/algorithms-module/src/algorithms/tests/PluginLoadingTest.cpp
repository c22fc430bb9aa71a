/*
 * Loads test plug-ins from a base folder through loadPlugins. Checks where each library is looked
 * up and that a library is mapped once however often it is requested or however its path is
 * written. Also checks the errors returned for missing, broken or factory-less files, and which
 * symbols a loaded plug-in exports. Helpers count mappings with dl_iterate_phdr, read an object's
 * serial from its first annotation, and turn thrown exceptions into text. DllManager and
 * misc::intersect get small tests of their own.
 */
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "qor/testing/TempFolder.hpp"

#include "BuildPaths.hpp"
#include "qor/algorithms/DllManager.hpp"
#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/misc/SetIntersection.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

#ifndef QOR_TEST_PLUGIN_BASE
#error "QOR_TEST_PLUGIN_BASE must name the folder of the test plug-ins"
#endif

namespace qor::algorithms {
namespace {

namespace fs = boost::filesystem;

const std::string BASE = QOR_TEST_PLUGIN_BASE;
// Libraries are looked up as base/kindPlugins/libName.so, with taggers under taggingPlugins.
const std::string TAGGER_FILE = BASE + "/taggingPlugins/libLoaderTestTagger.so";

// How many times the process has `file` mapped as a library.
int _timesLoaded(const std::string& file) {
  // dl_iterate_phdr reports each object by the path it was opened with, so the canonical path is
  // compared; fs::canonical throws if the file does not exist.
  struct Search {
    std::string path;
    int count = 0;
  } search{fs::canonical(file).string(), 0};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name != nullptr && s->path == info->dlpi_name) {
          ++s->count;
        }
        // Returning zero lets the walk go on over every loaded object.
        return 0;
      },
      &search);
  return search.count;
}

// The test tagger's first annotation is object-n, a serial that grows by one with each object its
// library creates.
std::string _serialOf(const std::shared_ptr<tagging::Tagger>& tagger) {
  return *tagger->getAnnotations().begin();
}

std::string _algorithmsErrorText(const std::function<void()>& call, int expectedStatus) {
  try {
    call();
  } catch (const error_handling::AlgorithmsException& error) {
    // The expected status is checked, and the text is returned even when the status differs.
    EXPECT_EQ(error.statusCode(), expectedStatus);
    return error.description();
  }
  return "(no AlgorithmsException)";
}

std::string _runtimeErrorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(no std::runtime_error)";
}

TEST(PluginLoadingTest, LoadsPluginByNameFromItsKindFolderAndKeepsItLoaded) {
  {
    // The block ends the taggers' lifetime before the mappings are counted.
    const auto taggers = loadPlugins<tagging::Tagger>({"LoaderTestTagger"}, BASE);
    ASSERT_EQ(taggers.size(), 1U);
    EXPECT_EQ(taggers[0]->getName(), "LoaderTestTagger");
    EXPECT_EQ(taggers[0]->getMajorVersion(), 2);
    EXPECT_EQ(taggers[0]->getMinorVersion(), 3);
  }
  // The registry keeps the library open after its objects are gone.
  EXPECT_EQ(_timesLoaded(TAGGER_FILE), 1);
}

TEST(PluginLoadingTest, RequestsForOnePluginShareOneLoadedLibrary) {
  // Two names in one list, then a second request with the path written
  // differently: every object comes from the one loaded copy of the library.
  const auto first = loadPlugins<tagging::Tagger>({"LoaderTestTagger", "LoaderTestTagger"}, BASE);
  // BASE/../base/ names the same folder only when BASE's last component is base; it gives a second
  // spelling of the path that must reach the same library.
  const auto second = loadPlugins<tagging::Tagger>({"LoaderTestTagger"}, BASE + "/../base/");
  ASSERT_EQ(first.size(), 2U);
  EXPECT_NE(first[0], first[1]);
  // substr(7) drops the object- prefix. If the first object is object-5, the next two must be
  // object-6 and object-7, which holds only when one counter made all three.
  const int a = std::stoi(_serialOf(first[0]).substr(7));
  EXPECT_EQ(_serialOf(first[1]), "object-" + std::to_string(a + 1));
  EXPECT_EQ(_serialOf(second[0]), "object-" + std::to_string(a + 2));
  EXPECT_EQ(_timesLoaded(TAGGER_FILE), 1);
  EXPECT_TRUE(DllManager::instance().hasLibrary(TAGGER_FILE));
}

TEST(PluginLoadingTest, MapperAssignedToTwoKeysGivesTwoObjectsFromOneLibrary) {
  const auto mappers = loadPlugins<mapping::bitcodes::Mapper>(
      {{"FeatureA", "LoaderTestMapper"}, {"FeatureB", "LoaderTestMapper"}}, BASE);
  ASSERT_EQ(mappers.size(), 2U);
  // Each mapper's compute result starts with its serial character, so two objects from one library
  // differ by one.
  const char serialA = mappers.at("FeatureA")->compute({})[0];
  const char serialB = mappers.at("FeatureB")->compute({})[0];
  EXPECT_EQ(serialB, serialA + 1);
  EXPECT_EQ(_timesLoaded(BASE + "/bitcodePlugins/libLoaderTestMapper.so"), 1);
}

TEST(PluginLoadingTest, MissingLibraryFailsWithItsPathBeforeLaterNames) {
  const std::string missing = BASE + "/taggingPlugins/libAbsentTagger.so";
  // The missing name comes first, and its full path is reported before LoaderTestTagger is
  // reached. Mappers word the message differently, and a trailing slash on the base does not
  // double the separator.
  EXPECT_EQ(_algorithmsErrorText(
                [] {
                  loadPlugins<tagging::Tagger>({"AbsentTagger", "LoaderTestTagger"}, BASE);
                },
                115),
            "Library not found: " + missing);
  EXPECT_EQ(_algorithmsErrorText(
                [] {
                  loadPlugins<mapping::bitcodes::Mapper>({{"FeatureA", "AbsentMapper"}}, BASE);
                },
                115),
            "Plugin library not found: " + BASE + "/bitcodePlugins/libAbsentMapper.so");
  EXPECT_EQ(_algorithmsErrorText(
                [] { loadPlugins<segmentation::Segmenter>({"Nothing"}, BASE + "/"); }, 115),
            "Library not found: " + BASE + "/segmentationPlugins/libNothing.so");
}

TEST(PluginLoadingTest, EmptyNameListTouchesNoFile) {
  // With no names, even a folder that does not exist causes no error.
  EXPECT_TRUE(loadPlugins<fe::FeatureExtractor>({}, "/no/such/folder").empty());
  EXPECT_TRUE(loadPlugins<mapping::bitcodes::Mapper>({}, "/no/such/folder").empty());
}

TEST(PluginLoadingTest, LibraryWithoutFactoryIsRefused) {
  const std::string file = BASE + "/taggingPlugins/libNoFactoryTagger.so";
  EXPECT_EQ(_runtimeErrorText([] { loadPlugins<tagging::Tagger>({"NoFactoryTagger"}, BASE); }),
            "Library " + file + " is missing function 'create_plugin_object'!");
}

TEST(PluginLoadingTest, FileThatIsNoLibraryCannotBeLoaded) {
  qor::testing::TempFolder folder("plugin-loading");
  fs::create_directories(folder.path() / "encoderPlugins");
  const fs::path file = folder.path() / "encoderPlugins" / "libBroken.so";
  std::ofstream(file.string()) << "not a shared library";
  const std::string text =
      _runtimeErrorText([&] { loadPlugins<text_encoder::TextEncoder>({"Broken"}, folder.path()); });
  // Only the prefix is fixed; the loader's own reason follows the colon.
  EXPECT_EQ(text.rfind("Could not load " + file.string() + ": ", 0), 0U) << text;
}

TEST(PluginLoadingTest, EmptyPluginPathMeansTheExecutablesFolder) {
  const fs::path executable = fs::canonical("/proc/self/exe");
  // An empty path becomes the executable's folder with a trailing slash; any other path is
  // returned as given.
  EXPECT_EQ(getPluginBasePath("").string(), executable.parent_path().string() + "/");
  EXPECT_EQ(getPluginBasePath("relative/plugins").string(), "relative/plugins");
}

// The plug-in keeps its copy of the framework to itself: only the factory
// alias is visible to the process.
TEST(PluginLoadingTest, PluginExportsOnlyItsFactory) {
  // RTLD_NOLOAD returns a handle only when the library is already mapped, as after earlier tests;
  // otherwise it is opened here with RTLD_LOCAL. The dlclose below drops this reference.
  void* handle = dlopen(TAGGER_FILE.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle == nullptr) {
    handle = dlopen(TAGGER_FILE.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_NE(dlsym(handle, "create_plugin_object"), nullptr);
  // Framework symbols compiled into the plug-in must not be reachable through dlsym.
  EXPECT_EQ(dlsym(handle, "_ZN3qor10algorithms6Module13loadResourcesEv"), nullptr);
  EXPECT_EQ(dlsym(handle, "_ZN3qor10algorithms7tagging6TaggerD2Ev"), nullptr);
  dlclose(handle);
}

TEST(DllManagerTest, UnknownLibraryIsNotLoadedAndKnownOneCannotBeStoredTwice) {
  qor::testing::TempFolder folder("plugin-loading");
  const fs::path file = folder.path() / "libPlain.so";
  // A copy under a new name is a library that the manager has never seen.
  fs::copy_file(BASE + "/taggingPlugins/libNoFactoryTagger.so", file);
  DllManager& manager = DllManager::instance();
  EXPECT_FALSE(manager.hasLibrary(file));
  // The manager keys libraries by canonical path, so the error text names that form.
  const std::string key = fs::canonical(file).string();
  EXPECT_EQ(_runtimeErrorText([&] { manager.getLibrary(file); }),
            "Library " + key + " not loaded!");

  loadPlugins<tagging::Tagger>({"LoaderTestTagger"}, BASE);
  // A second handle to a library the manager already holds must be refused when stored.
  boost::dll::shared_library again(TAGGER_FILE);
  EXPECT_EQ(_runtimeErrorText([&] { manager.storeLibrary(std::move(again)); }),
            "Library " + fs::canonical(TAGGER_FILE).string() + " already loaded!");
}

TEST(SetIntersectionTest, KeepsExactlyTheCommonElements) {
  using Set = std::unordered_set<std::string>;
  // The cases cover either set being larger, disjoint and empty inputs, and equal sets in
  // different order.
  const struct {
    Set a, b, expected;
  } cases[] = {
      {{"a", "b", "c"}, {"b", "c", "d", "e"}, {"b", "c"}},
      {{"b", "c", "d", "e"}, {"a", "b", "c"}, {"b", "c"}},
      {{"a"}, {"b"}, {}},
      {{}, {"a"}, {}},
      {{"x", "y"}, {"y", "x"}, {"x", "y"}},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(misc::intersect(testCase.a, testCase.b), testCase.expected);
  }
}

}  // namespace
}  // namespace qor::algorithms
