// Database operations: the constructors that validate their input, and the
// members that constructors fill without taking them.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ResultPrinting.hpp"
#include "qor/tessiv/engine/database/operations/AddErrorImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddOrUpdateAnnotationRelationOperation.hpp"
#include "qor/tessiv/engine/database/operations/CompleteImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetBitcodesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesAnalysisStatusOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesInDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/RepairBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateFileUrisOperation.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::database::operations {
namespace {

using qor::tessiv::testing::printed;

// Three fixed photos cover the ways a RegisteredImage can name a photo: by file URI alone, by
// custom id alone, and by both. The cases below combine them to show which identity each operation
// keeps.
RegisteredImage const kByUri("file:///a.jpg");
RegisteredImage const kById(7ULL);
RegisteredImage const kByBoth("file:///b.jpg", 8ULL);

// What a construction gives: the description of the built operation, or the
// status code and text of the exception.
struct ConstructorCase {
  // This label is printed by a failing EXPECT_EQ, so a broken row can be found in the table.
  std::string what;
  // This builds the operation and renders the members under test. It may throw, and outcome()
  // turns the throw into text.
  std::function<std::string()> construct;
  std::string expected;
};

// Runs one case and returns either its rendering or "code: description", so a success and a
// refusal are compared against one expected string. Only TessivException is caught; any other
// exception ends the test.
std::string outcome(ConstructorCase const& c) {
  try {
    return c.construct();
  } catch (error_handling::TessivException const& e) {
    // For example, a refused mix yields "100: GetImageIdsOperation: mix between ...", which is the
    // form kImageIdsMix spells out.
    return std::to_string(e.statusCode()) + ": " + e.description();
  }
}

template <class Operation>
std::string identities(Operation const& operation) {
  return printed(operation.fileUris()) + " " + printed(operation.customIds());
}

// These wrappers build an operation from a list, so each table row stays on one line. The
// descriptor wrapper uses a fixed extractor name that is never printed.
std::string imageIds(std::vector<RegisteredImage> const& images) {
  return identities(GetImageIdsOperation(images));
}
std::string descriptors(std::vector<RegisteredImage> const& images) {
  return identities(GetDescriptorsOperation("ColorHistogramExtractor", images));
}

// These are the expected refusal texts. They differ only in the operation name, so each operation
// reports under its own name.
std::string const kImageIdsMix =
    "100: GetImageIdsOperation: mix between fileUri and customId in RegisteredImages not allowed";
std::string const kDescriptorsMix =
    "100: GetDescriptorsOperation: mix between fileUri and customId in RegisteredImages not "
    "allowed";

// The rows show that the first photo fixes the kind of list. GetImageIdsOperation prefers the URI
// of a photo that has both, while GetDescriptorsOperation prefers its custom id, so {kById,
// kByBoth} gives "[] [7, 8]" but {kByBoth, kByUri} is refused. A later photo that lacks the chosen
// identity is refused with status 100, an empty list gives two empty lists, and
// CompleteImageOperation needs a URI.
TEST(OperationsTest, ValidatingConstructorsDecideByTheFirstPhoto) {
  // clang-format off
  std::vector<ConstructorCase> const cases = {
    {"one photo by uri", [] { return identities(GetImageIdsOperation(kByUri)); }, "[file:///a.jpg] []"},
    {"one photo by both: the uri wins", [] { return identities(GetImageIdsOperation(kByBoth)); }, "[file:///b.jpg] []"},
    {"one photo by id", [] { return identities(GetImageIdsOperation(kById)); }, "[] [7]"},
    {"no photos", [] { return imageIds({}); }, "[] []"},
    {"uri list takes photos with both", [] { return imageIds({kByUri, kByBoth}); }, "[file:///a.jpg, file:///b.jpg] []"},
    {"uri list refuses an id-only photo", [] { return imageIds({kByBoth, kById}); }, kImageIdsMix},
    {"id list", [] { return imageIds({kById, RegisteredImage(9ULL)}); }, "[] [7, 9]"},
    {"id list refuses a photo with a uri", [] { return imageIds({kById, kByBoth}); }, kImageIdsMix},
    {"descriptors: no photos", [] { return descriptors({}); }, "[] []"},
    {"descriptors: the custom id wins", [] { return descriptors({kById, kByBoth}); }, "[] [7, 8]"},
    {"descriptors: id list refuses a uri-only photo", [] { return descriptors({kByBoth, kByUri}); }, kDescriptorsMix},
    {"descriptors: uri list takes photos with both", [] { return descriptors({kByUri, kByBoth}); }, "[file:///a.jpg, file:///b.jpg] []"},
    {"descriptors: uri list refuses an id-only photo", [] { return descriptors({kByUri, kById}); }, kDescriptorsMix},
    {"complete by uri", [] { return CompleteImageOperation(kByBoth, {}, {}, {}).fileUri(); }, "file:///b.jpg"},
    {"complete refuses an id alone", [] { return CompleteImageOperation(kById, {}, {}, {}).fileUri(); },
     "100: CompleteImageOperation: given RegisteredImage must contain a fileUri"},
  };
  // clang-format on
  for (ConstructorCase const& c : cases) EXPECT_EQ(outcome(c), c.expected) << c.what;
}

// A folder URI is matched as a prefix of the stored file URIs, so an empty one
// selected every photo: removing "the photos of folder ''" deleted the whole
// library, and an empty folder list reached the database as no selection at
// all. The folder operations now refuse both before any SQL is written. The
// refusal of an empty folder once came with a text of its own in place of the
// composer's, so callers got a message they had never seen for it.
TEST(OperationsTest, FolderOperationsRefuseAnEmptyFolderAndAnEmptyList) {
  // emptyFolder is placed after a valid folder. The expected text shows it is refused by the
  // composer's check, named for RemoveImageDirectoryOperation, and not by the operation's own
  // empty-list check.
  Directory const folder{"file:///photos/", true};
  Directory const emptyFolder{"", false};
  // clang-format off
  std::vector<ConstructorCase> const cases = {
    {"remove: folders", [&] { return printed(RemoveImageDirectoryOperation({folder}).directories().size()); }, "1"},
    {"remove: no folder", [] { return printed(RemoveImageDirectoryOperation({}).directories().size()); },
     "100: RemoveImageDirectoryOperation: no directory given"},
    {"remove: an empty folder among others", [&] { return printed(RemoveImageDirectoryOperation({folder, emptyFolder}).directories().size()); },
     "100: QueryComposer for RemoveImageDirectoryOperation: empty file uri invalid"},
    {"list: folder", [] { return GetImagesInDirectoryOperation("file:///photos/", false).directory(); }, "file:///photos/"},
    {"list: empty folder", [] { return GetImagesInDirectoryOperation("", true).directory(); },
     "100: GetImagesInDirectoryOperation: empty file uri invalid"},
    {"move: folders", [] { return UpdateFileUrisOperation("file:///a/", "file:///b/", {}, true).targetDirectory(); }, "file:///b/"},
    {"move: empty source", [] { return UpdateFileUrisOperation("", "file:///b/", {}, true).targetDirectory(); },
     "100: UpdateFileUrisOperation: empty source directory invalid"},
    {"move: empty target", [] { return UpdateFileUrisOperation("file:///a/", "", {}, false).targetDirectory(); },
     "100: UpdateFileUrisOperation: empty target directory invalid"},
  };
  // clang-format on
  for (ConstructorCase const& c : cases) EXPECT_EQ(outcome(c), c.expected) << c.what;
}

// The two annotation constructors take the plugin in different places. byTagger passes it before
// the count with false last, and byUser passes it after the confidence with true last. The
// expectations show the first fills tagger and the second fills customTagger, with the other left
// as an empty name and version (0, 0).
TEST(OperationsTest, ConstructorsFillTheMembersTheyDoNotTake) {
  PluginVersion const tagger{"SceneTagger", {2, 1}};
  AddOrUpdateAnnotationRelationOperation const byTagger(kByUri, "sky", tagger, 3, 0.5f, false);
  AddOrUpdateAnnotationRelationOperation const byUser(kByUri, "sky", 3, 0.5f, tagger, true);
  EXPECT_EQ(
      printed(std::make_tuple(byTagger.hasTagger(), byTagger.tagger(), byTagger.customTagger())),
      "(true, (SceneTagger, (2, 1)), (, (0, 0)))");
  EXPECT_EQ(printed(std::make_tuple(byUser.hasTagger(), byUser.tagger(), byUser.customTagger())),
            "(false, (, (0, 0)), (SceneTagger, (2, 1)))");

  // An UnregisteredImage starts without a custom id. The expected "(0, false, 12, true)" shows the
  // error operation reports 0 with hasCustomId false when none was set, and 12 with true after
  // setCustomId.
  UnregisteredImage withId("file:///c.jpg");
  withId.setCustomId(12);
  AddErrorImageOperation const withoutIdError(UnregisteredImage("file:///c.jpg"),
                                              IMAGE_ERROR_NOT_READABLE);
  AddErrorImageOperation const withIdError(withId, IMAGE_ERROR_NOT_READABLE);
  EXPECT_EQ(printed(std::make_tuple(withoutIdError.customId(), withoutIdError.hasCustomId(),
                                    withIdError.customId(), withIdError.hasCustomId())),
            "(0, false, 12, true)");

  // The fourth argument decides how the number 5 is read: true marks it as a custom id, false as
  // an image id. The URI constructor sets neither flag and leaves id() at 0.
  GetDescriptorOperation const byCustomId("F", 5, {1}, true);
  GetDescriptorOperation const byImageId("F", 5, {1}, false);
  GetDescriptorOperation const byUri("F", "file:///a.jpg", {1});
  EXPECT_EQ(printed(std::make_tuple(byCustomId.hasCustomId(), byCustomId.hasImageId(),
                                    byImageId.hasCustomId(), byImageId.hasImageId(),
                                    byUri.hasCustomId(), byUri.hasImageId(), byUri.id())),
            "(true, false, false, true, false, false, 0)");

  // Only the two-photo list that contains kByBoth gives hasCustomId true. A single kByUri or an
  // empty list gives false.
  EXPECT_FALSE(GetRegionsOperation({kByUri}, {}, {}, {}).hasCustomId());
  EXPECT_FALSE(GetRegionsOperation({}, {}, {}, {}).hasCustomId());
  EXPECT_TRUE(GetRegionsOperation({kByUri, kByBoth}, {}, {}, {}).hasCustomId());
  // With the last argument at 0, truncateBitcodes is false; with 64 it is true.
  EXPECT_FALSE(GetBitcodesOperation("M", false, {}, 0).truncateBitcodes());
  EXPECT_TRUE(GetBitcodesOperation("M", false, {}, 64).truncateBitcodes());
  EXPECT_FALSE(GetImagesAnalysisStatusOperation(std::string()).hasFileUri())
      << "an empty file URI asks for every photo";

  // Two bytes go in. Growing the local vector to three must leave the operation's data at two.
  RepairBitcodeOperation const repair(1, 2, "F", "M", {'a', 'b'});
  std::vector<char> copy = repair.bitcodeData();
  copy.push_back('c');
  EXPECT_EQ(repair.bitcodeData().size(), 2u) << "the accessor hands out a copy";

  // ids is moved into the operation, so only the operation's count is checked. After the move, ids
  // is in a valid but unspecified state.
  std::vector<unsigned long long> ids = {1, 2};
  GetAnnotationsOperation const annotations(std::move(ids));
  EXPECT_EQ(annotations.ids().size(), 2u);
}

}  // namespace
}  // namespace qor::tessiv::engine::database::operations
