// The updater's texts with values inside, each read whole with its values in
// place: logs and callers compare them.

#include "UpdaterTexts.hpp"

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace qor::tessiv::tools {
namespace {

TEST(UpdaterTextsTest, SentencesWithValuesAreWhole) {
  // clang-format off
  std::pair<std::string, std::string_view> const cases[] = {
      {texts::updaterFailed("A;\nB;", "no such table: x"),                "DatabaseUpdater: A;\nB;: no such table: x"},
      {std::string(texts::kMoveFailed) + texts::fromTo("/d/e.db.migration-Ab12Cd", "/d/e.db"),
                                                                         "migrateDatabase: unable to move migrated database: /d/e.db.migration-Ab12Cd -> /d/e.db"},
      {texts::expectedSingleColumn(texts::kSelectTables),                 "migrateToRegionsUpdate: SELECT name FROM main.sqlite_master WHERE type='table': expected single column result"},
      {texts::expectedSingleRow("SELECT last_insert_rowid()"),            "migrateToRegionsUpdate: SELECT last_insert_rowid(): expected single row result"},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace qor::tessiv::tools
