// Both database families are numbered in the order of their tables: the
// position of a class in its list is its tag and its slot in the visitor's
// dispatch table.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryResultParser.hpp"
#include "qor/tessiv/engine/database/utility/make_static.hpp"

namespace qor::tessiv::engine::database {
namespace {

using operations::DatabaseOperation;
using operations::DatabaseOperationResult;

// The engine builds both tables at start, before any operation or result is
// asked for its tag; so does this test binary, before any test runs.
bool const kTablesBuilt = (utility::make_static<sqlite::QueryComposer>(),
                           utility::make_static<sqlite::QueryResultParser>(), true);

// The class's name without namespaces, from the compiler's own spelling of
// the template argument (typeid would need every class complete here).
template <class T>
std::string unqualifiedName() {
  // The compiler's text names this function with its template argument, as in "[with T =
  // operations::AddImageOperation; std::string = ...]" or, in Clang's form, "[T =
  // operations::AddImageOperation]".
  std::string const signature = __PRETTY_FUNCTION__;
  // Adding 4 skips the characters of "T = ", so the name starts at its first letter.
  std::size_t const begin = signature.find("T = ") + 4;
  // The argument ends at the first ';' (more bindings follow) or ']' (none follow), giving the
  // qualified name, for example "operations::AddImageOperation".
  std::string const name = signature.substr(begin, signature.find_first_of(";]", begin) - begin);
  // Keeps only what follows the last "::", so the example yields "AddImageOperation", the spelling
  // the expected lists use.
  return name.substr(name.rfind("::") + 2);
}

// One class of a family as the test sees it: its bare name, to compare with the expected list, and
// the tag the engine gave it.
struct Numbered {
  std::string name;
  // The number read back for the class; the test expects index i in the family list to hold tag i
  // + 1.
  Tag tag;
};

// Turns a family's TypeList into a vector in list order, one entry per class, so index 0 holds the
// first class of the list.
template <class Root, class... Classes>
std::vector<Numbered> numberedFamily(TypeList<Classes...>) {
  // The pack expansion makes one entry per class in list order, reading each tag through tagHolder
  // for the pair of the const-qualified class and const-qualified root.
  return {Numbered{unqualifiedName<Classes>(), tagHolder<Classes const, Root const>().load()}...};
}

// Checks one family against its expected names: the same length, the same order, tags counting up
// from 1, and the family's counter stopping at the class count.
template <class Root>
void expectTableOrder(std::vector<std::string> const& expectedNames) {
  // FamilyClasses<Root>::type is the family's class list; passing an empty object of it lets
  // numberedFamily deduce the classes from its parameter.
  std::vector<Numbered> const family = numberedFamily<Root>(typename FamilyClasses<Root>::type{});
  // ASSERT ends the test on a length mismatch, so expectedNames[i] below never reads past the end.
  ASSERT_EQ(family.size(), expectedNames.size());
  for (std::size_t i = 0; i < family.size(); ++i) {
    // The message counts from 1, matching the tag a class at this position should carry.
    EXPECT_EQ(family[i].name, expectedNames[i]) << "position " << i + 1;
    // Each expected list starts with the root class, so the root gets tag 1; inserting a class in
    // the middle moves every later tag up by one and fails this check for each of them.
    EXPECT_EQ(family[i].tag, i + 1) << family[i].name;
  }
  // A counter above the class count means numbers were handed out beyond the listed classes, so
  // some class was numbered more than once.
  EXPECT_EQ(tagCounter<Root const>().load(), expectedNames.size()) << "no class numbered twice";
}

// A new operation's name goes into this list at its position in the table, shifting the expected
// tags of all the names after it.
TEST(FamilyNumberingTest, OperationsAreNumberedInTableOrder) {
  // Reading kTablesBuilt ties the test to the static initialiser above, which has already built
  // both tables before any test body starts.
  ASSERT_TRUE(kTablesBuilt);
  expectTableOrder<DatabaseOperation>({
      "DatabaseOperation",
      "AddAnnotationOperation",
      "AddOrUpdateAnnotationRelationOperation",
      "RenameAnnotationOperation",
      "AddBitcodeOperation",
      "AddBitcodeTableOperation",
      "AddDescriptorOperation",
      "AddDescriptorTableOperation",
      "AddTessivVersionInfoOperation",
      "AddPluginOperation",
      "AddImageOperation",
      "AddRegionOperation",
      "UpdateImageOperation",
      "CompleteImageOperation",
      "AddOrUpdateImageAnnotationsOperation",
      "SetAnalysisStatusOperation",
      "AddErrorImageOperation",
      "AddThumbnailOperation",
      "BitcodeRetrievalOperation",
      "CheckImageExistenceOperation",
      "CheckTableExistenceOperation",
      "GetImagesAnalysisStatusOperation",
      "GetImagesPluginsOperation",
      "GetAnnotationsImagesCount",
      "GetKnownAnnotationsOperation",
      "GetAnnotationsOperation",
      "GetAnnotationsByCustomIdsOperation",
      "GetAnnotationsWithConfidencesOperation",
      "GetRegionAnnotationsWithConfidencesOperation",
      "GetBitcodeOperation",
      "GetBitcodesOperation",
      "GetDescriptorOperation",
      "GetDescriptorsOperation",
      "GetTessivVersionInfosOperation",
      "GetDatabaseUpdateInfosOperation",
      "GetFileUriOperation",
      "GetFilteredImagesOperation",
      "GetImageCountOperation",
      "GetImageIdsOperation",
      "GetRegionIdsOperation",
      "GetImageRegionIdsOperation",
      "GetImageRegionInfosOperation",
      "GetImagesOperation",
      "GetErrorImagesOperation",
      "GetRegionCountOperation",
      "GetRegionsOperation",
      "GetRegionsIdsOperation",
      "GetRegionsByIdsOperation",
      "RemoveAnnotationOperation",
      "RemoveAnnotationRelationsOperation",
      "RemoveImageOperation",
      "RemoveImageDirectoryOperation",
      "UpdateImageRegionsOperation",
      "GetUserUpdateStepsOperation",
      "AddUserUpdateStepOperation",
      "RetrievalOperation",
      "GetSimilarFacesOperation",
      "GetFileUrisByIdsOperation",
      "GetIdsByFileUrisOperation",
      "GetImagesInDirectoryOperation",
      "GetThumbnailsOperation",
      "GetImageDataOperation",
      "GetRegionsDetachmentsOperation",
      "VacuumDatabaseOperation",
      "OptimizeDatabaseOperation",
      "CleanupDatabaseOperation",
      "BackupDatabaseOperation",
      "CheckDatabaseIntegrityOperation",
      "UpdateFileUrisOperation",
      "UpdateFileUriOperation",
      "UpdateTaggerOperation",
      "RemovePluginsOperation",
      "RemoveImageRegionsOperation",
      "CheckHasDescriptorsOperation",
      "CheckHasImagesOperation",
      "GetImagesWithSpecialStatusOperation",
      "GetImagesForBitcodeRepairOperation",
      "RepairBitcodeOperation",
      "UpdateOperationImagesAnnotationsDetachments",
      "UpdateOperationImagesAnnotationsAttachments",
      "UpdateOperationPluginsVersions",
      "UpdateOperationRegionRelationsForeignKey",
      "UpdateOperationAnnotationRelationsPluginIdIndex",
      "UpdateOperationImagesAnnotationsAttachmentsRegionIdIndex",
      "UpdateOperationAnnotationRelationsAnnotationIdIndex",
      "UpdateOperationImagesTableRemoveHashKeys",
      "UpdateOperationRemoveForeignKeysAttachments",
      "UpdateOperationRemoveForeignKeysDetachments",
      "UpdateOperationCreateTableTessivInfo",
      "UpdateOperationAddColumnImagesCountToTableAnnotations",
      "UpdateOperationAddRegionRelationsCoveringIndex",
      "UpdateOperationAddColumnAnalysisStatusToTableImages",
      "UpdateOperationRemoveInferenceEngineFromTableTessivInfo",
      "UpdateOperationCorrectAnnotationConfidences",
      "UpdateOperationAddImagesAnnotationsAttachmentsIndex",
      "UpdateOperationFixImageAnalysisStatus",
      "UpdateOperationAddImagesAnnotationsAttachmentsAnnotationIdIndex",
      "UpdateOperationFixImagesPluginsRelationPreserveAnnotations",
      "UpdateOperationRepairImagesCountInAnnotations",
      "UpdateOperationInitializeRepairBitcodes",
      "UpdateOperationCreateTableDatabaseUserUpdateInfo",
      "UpdateOperationAddRegionRelationsImageIdIndex",
      "UpdateOperationRegionsDetachments",
      "GetFileUriSpellingsOperation",
      "RespellFileUrisOperation",
  });
}

TEST(FamilyNumberingTest, ResultsAreNumberedInTableOrder) {
  ASSERT_TRUE(kTablesBuilt);
  // Forty result classes, root first, so the last one must hold tag 40 and the counter must stop
  // at 40.
  expectTableOrder<DatabaseOperationResult>({
      "DatabaseOperationResult",
      "AnnotationsResult",
      "AnnotationsByCustomIdsResult",
      "AnnotationsWithConfidencesResult",
      "AnnotationImageRelationsResult",
      "BitcodeResult",
      "BitcodesResult",
      "CountResult",
      "DescriptorResult",
      "DescriptorsResult",
      "DescriptorTableResult",
      "TessivVersionInfosResult",
      "DatabaseUpdateInfosResult",
      "FileUrisResult",
      "IdsResult",
      "FileUriIdsResult",
      "ImageIdsResult",
      "RegionResult",
      "RegionsResult",
      "RegionsIdsResult",
      "RawRegionsResult",
      "RegionInfosResult",
      "RetrievalResult",
      "RegionRetrievalResult",
      "ErrorImagesResult",
      "StatusResult",
      "ThumbnailsResult",
      "ImageDataResult",
      "FileUrisByIdsResult",
      "IdsByFileUrisResult",
      "ImagesInDirectoryResult",
      "ImagesAnalysisStatusResult",
      "ImagesPluginsResult",
      "DatabaseIntegrityResult",
      "ExistenceResult",
      "NamedCountResult",
      "StringListResult",
      "RegionsDetachmentsResult",
      "KnownAnnotationsResult",
      "FileUriSpellingsResult",
  });
}

}  // namespace
}  // namespace qor::tessiv::engine::database
