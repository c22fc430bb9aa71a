// Database results: the adders with their rules for repeated keys, and the
// state of a fresh result.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ResultPrinting.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/engine/database/results/DatabaseIntegrityResult.hpp"
#include "qor/tessiv/engine/database/results/DatabaseUpdateInfosResult.hpp"
#include "qor/tessiv/engine/database/results/FileUrisByIdsResult.hpp"
#include "qor/tessiv/engine/database/results/IdsByFileUrisResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesAnalysisStatusResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesPluginsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionResult.hpp"

namespace qor::tessiv::engine::database::operations {
namespace {

using qor::tessiv::testing::printed;
using utility::AnalysisStatus;

// A result that was never filled reports status false and the description "Default description".
TEST(ResultsTest, FreshResultsReportThatNothingRan) {
  CountResult const count;
  EXPECT_FALSE(count.status());
  EXPECT_EQ(count.description(), "Default description");
  RegionResult region;
  // Empty region data prints as nothing between two commas, hence ", , ".
  EXPECT_EQ(
      printed(std::make_tuple(region.status(), region.description(), region.hasRegion(),
                              region.regionNumber(), region.regionData(), region.regionType())),
      "(false, Default description, false, 0, , 0)");
  // setRegion also switches hasRegion to true.
  region.setRegion(7, "data", 2);
  EXPECT_EQ(printed(std::make_tuple(region.hasRegion(), region.regionNumber(), region.regionData(),
                                    region.regionType())),
            "(true, 7, data, 2)");
}

TEST(ResultsTest, MapsKeyedByIdOrUriKeepTheFirstValue) {
  FileUrisByIdsResult fileUris;
  // The second add for id 5 is ignored, and the map's key order puts 4 before 5.
  fileUris.addFileUri(5, "a");
  fileUris.addFileUri(5, "b");
  fileUris.addFileUri(4, "c");
  EXPECT_EQ(printed(fileUris.fileUris()), "{4: c, 5: a}");

  IdsByFileUrisResult ids;
  ids.addId("u", 1);
  ids.addId("u", 2);
  EXPECT_EQ(printed(ids.ids()), "{u: 1}");
}

TEST(ResultsTest, AnalysisStatusLastWinsAndCustomIdFirstNonZeroWins) {
  ImagesAnalysisStatusResult result;
  // The status for u comes from its last call, ANALYZED, the same enumerator v has, so both print
  // the same number.
  result.addImageAnalysisStatus("u", 0, AnalysisStatus::ANALYSIS_STATUS_NOT_ANALYZED);
  result.addImageAnalysisStatus("u", 9, AnalysisStatus::ANALYSIS_STATUS_ANALYZED_BEFORE_STATUS);
  result.addImageAnalysisStatus("u", 4, AnalysisStatus::ANALYSIS_STATUS_ANALYZED);
  result.addImageAnalysisStatus("v", 0, AnalysisStatus::ANALYSIS_STATUS_ANALYZED);
  EXPECT_EQ(printed(result.imagesAnalysisStatus()), "{u: 1, v: 1}");
  // Custom ids skip 0. For u, 0 is not kept, 9 is the first non-zero value and the later 4 is
  // ignored. v, given only 0, gets no entry.
  EXPECT_EQ(printed(result.customIds()), "{u: 9}") << "0 is never recorded";
}

TEST(ResultsTest, PluginsAppendPerImageIdAndPerUriWithoutMerging) {
  ImagesPluginsResult result;
  // By image id, ids 1 and 2 keep separate lists although they share URI u. By URI, u gathers the
  // three entries of both ids in call order. Repeated entries for w are appended, not merged, and
  // w keeps custom id 5, the first one given.
  result.addImagePlugin(1, "u", 0, "P", {2, 3});
  result.addImagePlugin(1, "u", 0, "Q", {1, 0});
  result.addImagePlugin(2, "u", 6, "P", {2, 3});
  result.addImagePlugin(3, "w", 5, "P", {2, 3});
  result.addImagePlugin(3, "w", 8, "P", {2, 3});
  EXPECT_EQ(printed(result.imagesPluginsByImageId()),
            "{1: [(P, (2, 3)), (Q, (1, 0))], 2: [(P, (2, 3))], 3: [(P, (2, 3)), (P, (2, 3))]}");
  EXPECT_EQ(printed(result.imagesPlugins()),
            "{u: [(P, (2, 3)), (Q, (1, 0)), (P, (2, 3))], w: [(P, (2, 3)), (P, (2, 3))]}");
  EXPECT_EQ(printed(result.customIds()), "{u: 6, w: 5}");
}

TEST(ResultsTest, ListsKeepDuplicatesAndReplacementsTakeACopy) {
  DatabaseIntegrityResult integrity;
  integrity.addIntegrityError("row 1 missing");
  integrity.addIntegrityError("row 1 missing");
  EXPECT_EQ(printed(integrity.integrityErrors()), "[row 1 missing, row 1 missing]");

  DatabaseUpdateInfosResult updates;
  updates.setProcessedUpdates({"A", "B"});
  // Passing the result's own list back leaves it unchanged. A later call replaces the list instead
  // of appending to it.
  updates.setProcessedUpdates(updates.databaseUpdateInfos());
  EXPECT_EQ(printed(updates.databaseUpdateInfos()), "[A, B]");
  updates.setProcessedUpdates({"C"});
  EXPECT_EQ(printed(updates.databaseUpdateInfos()), "[C]");
}

}  // namespace
}  // namespace qor::tessiv::engine::database::operations
