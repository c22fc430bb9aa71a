// The stem of a code table ("<stem>_bitcodes") is the name the engine composes
// from a mapper and a feature type, "<mapper>_<feature>_C<C>Q<Q>": every
// statement that names such a table lets exactly these names through.

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/AddBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddBitcodeTableOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/BitcodeRetrievalOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetBitcodesOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemovePluginsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RepairBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateImageRegionsOperation.hpp"

namespace qor::tessiv::engine::database {
namespace {

using namespace operations;
using qor::tessiv::testing::expectInvalidArgument;

// Every kind of statement that names a code table, for one stem.
std::vector<std::shared_ptr<DatabaseOperation>> namingOperations(std::string const& stem) {
  RegionFeatures region("Whole", 1, 0, "whole");
  region.addBitcodeFeatureResult(BitcodeFeatureResult(stem, {'\x01'}));
  std::string const uri = "file:///p/a.jpg";
  // clang-format off
  return {
      // creation and code writes
      std::make_shared<AddBitcodeTableOperation>(stem),
      std::make_shared<AddBitcodeOperation>(stem, 1, std::vector<char>{'\x01'}, 1),
      std::make_shared<AddImageOperation>(UnregisteredImage(uri), std::vector<unsigned char>{},
          PluginVersionList{{"Whole", {1, 0}}}, TaggingResultMap{}, RegionFeaturesMap{{0, region}},
          std::vector<RegionInfo>{}, utility::ANALYSIS_STATUS_ANALYZED),
      // image and region updates
      std::make_shared<UpdateImageOperation>(ImageBase(uri), std::vector<unsigned char>{},
          PluginVersionList{{"Whole", {1, 0}}}, TaggingResultMap{}, RegionFeaturesMap{},
          RegionIdMap{}, RegionIdMap{}, std::set<std::string>{}, std::set<std::string>{},
          std::set<std::string>{}, /*fullUpdate=*/true, std::vector<std::string>{},
          std::vector<std::string>{stem}),
      std::make_shared<UpdateImageRegionsOperation>(std::vector<std::string>{uri},
          UpdateImageRegionsOperation::RegionIdsByFileUri{{uri, {1}}},
          UpdateImageRegionsOperation::RegionsByFileUri{{uri, {RegionInfo("Whole", 1, 0, "turned")}}},
          std::vector<std::string>{}, std::vector<std::string>{stem}),
      // repair, removal and emptying
      std::make_shared<RepairBitcodeOperation>(1, 1, "Color", stem, std::vector<char>{'\x01'}),
      std::make_shared<RemovePluginsOperation>(std::set<std::string>{}, std::set<std::string>{stem},
          std::set<std::string>{}, std::set<std::string>{}, std::set<std::string>{}),
      std::make_shared<RemovePluginsOperation>(std::set<std::string>{}, std::set<std::string>{stem},
          std::set<std::string>{}, std::set<std::string>{}, std::set<std::string>{stem}),
      // code reads
      std::make_shared<GetBitcodeOperation>(stem, uri, 1),
      std::make_shared<GetBitcodesOperation>(stem, false, std::deque<unsigned long long>{}, 0),
      std::make_shared<BitcodeRetrievalOperation>(std::vector<char>{'\x01'}, stem, "matchHashes",
          1, false, 3, -1.0F, false, "", 8, 2, nullptr, std::deque<unsigned long long>{}),
  };
  // clang-format on
}

class BitcodeTableNameTest : public qor::tessiv::testing::SqlCompositionTest {};

TEST_F(BitcodeTableNameTest, ComposedNamesReachEveryCodeStatement) {
  // The engine's names hold underscores, which the plug-in name check refused,
  // so creating the code table of a configured mapper failed at start-up.
  for (std::string const stem :
       {"LevelHashMapper_ColorHistogramExtractor_C128Q4", "M_F_C32Q2", "a1_B2_C0Q0"}) {
    for (auto const& operation : namingOperations(stem)) {
      bool named = false;
      for (auto const& [sql, parameters] : compose(*operation).queries) {
        named = named || sql.find(stem + "_bitcodes") != std::string::npos;
      }
      EXPECT_TRUE(named) << stem;
    }
  }
  write(AddBitcodeTableOperation("M_F_C32Q2"));
  EXPECT_EQ(value("SELECT count(*) FROM M_F_C32Q2_bitcodes"), "0");
}

TEST_F(BitcodeTableNameTest, AnyOtherNameIsRefusedEverywhere) {
  for (std::string const stem : {
           "M_F",                  // no code size
           "M_F_C32",              // no Q
           "M_F_C32Q",             // Q without digits
           "M_F_CxQ2",             // C not decimal
           "M_F_c32q2",            // lower-case markers
           "M__F_C32Q2",           // empty part
           "_F_C32Q2",             // no mapper
           "M_F_G_C32Q2",          // three parts
           "M_F_C32Q2_",           // trailing text
           "M_F_C32Q2 --",         // trailing text
           "M-x_F_C32Q2",          // a character outside the parts
           "x' OR '1'='1_F_C1Q1",  // injection in the mapper part
       }) {
    for (auto const& operation : namingOperations(stem)) {
      expectInvalidArgument([&] { compose(*operation); },
                            "QueryComposer: name not allowed in SQL: " + stem);
    }
  }
}

// A plain plug-in name is no code table; only a removal takes it, as the
// name of the mapper whose tables go.
TEST_F(BitcodeTableNameTest, APlainMapperNameIsRefusedEverywhereButInARemoval) {
  for (auto const& operation : namingOperations("Hash")) {
    if (dynamic_cast<RemovePluginsOperation const*>(operation.get()) != nullptr) {
      EXPECT_NO_THROW(compose(*operation));
      continue;
    }
    expectInvalidArgument([&] { compose(*operation); },
                          "QueryComposer: name not allowed in SQL: Hash");
  }
}

}  // namespace
}  // namespace qor::tessiv::engine::database
