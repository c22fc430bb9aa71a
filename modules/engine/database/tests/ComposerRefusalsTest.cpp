// The texts of the composers' refusals, byte for byte: callers receive them
// with status 100 and compare them.

#include "sqlite/compose/ComposerRefusals.hpp"

#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace qor::tessiv::engine::database::sqlite {
namespace {

// Each refusal text is compared byte for byte with its literal. Texts ending in ": " get the
// rejected name or value appended, as in "QueryComposer: name not allowed in SQL: Tag'ger" in the
// annotation tests. Changing any of them, even a space, changes what callers receive.
TEST(ComposerRefusalsTest, FixedTextsAreExact) {
  // clang-format off
  std::pair<std::string_view, std::string_view> const cases[] = {
      {texts::kImageWithoutName,        "QueryComposer: RegisteredImage must contain either fileUri or customId"},
      {texts::kListImageWithoutName,    "QueryComposer: Each RegisteredImage must contain either fileUri or customId"},
      {texts::kExistenceWithoutName,    "QueryComposer for CheckImageExistenceOperation: given operation must contain either fileUri or customId"},
      {texts::kThumbnailsWithoutName,   "QueryComposer for GetThumbnailsOperation: given RegisteredImages must contain either fileUri or customId"},
      {texts::kRemoveImageWithoutName,  "QueryComposer for RemoveImageOperation: Each RegisteredImage must contain either fileUri or customId"},
      {texts::kIdentifierNotAllowed,    "QueryComposer: name not allowed in SQL: "},
      {texts::kNameNotAllowed,          "QueryComposer: name not allowed in a schema step: "},
      {texts::kUnknownRegionSegmenter,  "QueryComposer _createAddUpdateOrCompleteImageQueries: regionFeatures.segmenterType() unknown: "},
      {texts::kUnknownTagger,           "QueryComposer _createAddUpdateOrCompleteImageQueries: taggingResult.tagger unknown: "},
      {texts::kUnknownExtraSegmenter,   "QueryComposer _createAddUpdateOrCompleteImageQueries: regionInfo.segmenterType() unknown: "},
      {texts::kEmptyTerm,               "QueryComposer buildTermString: Empty AnnotationTerm"},
      {texts::kTermKindUnknown,         "QueryComposer buildTermString: Not implemented for given AnnotationTerm"},
      {texts::kPlainListKindUnknown,    "QueryComposer buildPlainAnnotationList: Not implemented for given AnnotationTerm"},
      {texts::kUnknownSpecialStatus,    "QueryComposer for GetImagesWithSpecialStatusOperation: Unknown ImagesSpecialStatus"},
      {texts::kThumbnailsLimit,         "QueryComposer(GetThumbnailsOperation): Limited to 999 registeredImages"},
      {texts::kUpdateRegionsNoFileUris, "fileUris must not be empty"},
      {texts::kUpdateRegionsEmptyMaps,  "regionIdsToUpdate and changedRegions must not be empty"},
      {texts::kRemoveImageNone,         "QueryComposer for RemoveImageOperation: At least one image must be specified"},
      {texts::kRemoveDirectoryNone,     "QueryComposer for RemoveImageDirectoryOperation: At least one directory must be specified"},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace qor::tessiv::engine::database::sqlite
