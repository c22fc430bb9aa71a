// The fixed texts of the operations, results and parser, byte for byte.

#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "qor/tessiv/engine/database/operations/OperationTexts.hpp"
#include "qor/tessiv/engine/database/results/ResultTexts.hpp"
#include "qor/tessiv/engine/database/sqlite/ParserTexts.hpp"

namespace qor::tessiv::engine::database {
namespace {

namespace op = operations::texts;
namespace parser = sqlite::texts;

// Each pair holds a constant as compiled and the text spelled out here. EXPECT_EQ on two
// string_views compares length and bytes, so a changed letter, a lost trailing ": " after
// "unreadable cell" or an added terminator fails the case. The op alias covers the operations'
// messages and default description. The parser alias covers column names, the "strtou" name, the
// parser's messages and the integrity answer "ok". A failure prints both texts, which is enough to
// tell the case without an index.
TEST(DatabaseTextsOfOperationsTest, FixedTextsAreExact) {
  // clang-format off
  std::pair<std::string_view, std::string_view> const cases[] = {
      {op::kDefaultDescription,           "Default description"},
      {op::kCompleteImageNoFileUri,       "CompleteImageOperation: given RegisteredImage must contain a fileUri"},
      {op::kImageIdsImageWithoutIdentity, "GetImageIdsOperation: given RegisteredImage must contain either a fileUri or a customId"},
      {op::kImageIdsMixedIdentities,      "GetImageIdsOperation: mix between fileUri and customId in RegisteredImages not allowed"},
      {op::kImageIdsListWithoutIdentity,  "GetImageIdsOperation: given RegisteredImages must contain either a fileUri or a customId"},
      {op::kDescriptorsMixedIdentities,   "GetDescriptorsOperation: mix between fileUri and customId in RegisteredImages not allowed"},
      {op::kRemoveDirectoryEmptyList,     "RemoveImageDirectoryOperation: no directory given"},
      {op::kRemoveDirectoryEmptyUri,      "QueryComposer for RemoveImageDirectoryOperation: empty file uri invalid"},
      {op::kImagesInDirectoryEmptyUri,    "GetImagesInDirectoryOperation: empty file uri invalid"},
      {op::kUpdateFileUrisEmptySource,    "UpdateFileUrisOperation: empty source directory invalid"},
      {op::kUpdateFileUrisEmptyTarget,    "UpdateFileUrisOperation: empty target directory invalid"},
      {parser::kRegionIdColumn,           "region_id"},
      {parser::kThumbnailDataColumn,      "thumbnail_data"},
      {parser::kCustomIdColumn,           "custom_id"},
      {parser::kStrtou,                   "strtou"},
      {parser::kTooFewCells,              "QueryResultParser: the statement delivered too few cells for this result"},
      {parser::kUnreadableCell,           "QueryResultParser: unreadable cell: "},
      {parser::kNotJsonTexts,             "not a JSON array of texts"},
      {parser::kIntegrityOk,              "ok"},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace qor::tessiv::engine::database
