/*
 * Checks every default of InitializationData, and that edits to one instance do not carry over to
 * one built afterwards.
 */
#include "qor/tessiv/api/data/InitializationData.hpp"

#include <gtest/gtest.h>

namespace qor::tessiv::api {
namespace {

TEST(InitializationDataTest, DefaultsInFieldOrderAndIndependentOfEarlierRecords) {
  InitializationData changed;
  changed.databaseHostAddress = "elsewhere";
  changed.logFilename = "other";
  changed.pluginPath = "/opt/plugins/";

  // Built after changed was edited, so a default kept in shared state would show up here.
  const InitializationData data;
  EXPECT_EQ(data.databaseHostAddress, "localhost");
  EXPECT_EQ(data.databaseTcpPort, 5432u);
  EXPECT_EQ(data.databaseName, "");
  EXPECT_TRUE(data.performAutomaticDatabaseUpdates);
  EXPECT_EQ(data.logFilename, "tessiv");
  EXPECT_EQ(data.pluginPath, "./");
  EXPECT_EQ(data.sharedLibrariesPath, "./shared-libs/");
}

}  // namespace
}  // namespace qor::tessiv::api
