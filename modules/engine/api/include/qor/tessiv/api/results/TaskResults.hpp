#pragma once

// Results of duplicate searches, asynchronous tasks, maintenance and single
// values. The conventions are in ApiResults.hpp.

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/api/results/StatusResult.hpp"

namespace qor::tessiv::api {

// findDuplicateImages, filterDuplicateImagesByFileHashes and the fetches of
// their tasks: groups of (custom id, similarity value, from the source set,
// from the destination set), and the status of each photo that failed.
struct DuplicateImagesResult {
  using Member = std::tuple<unsigned long long, double, bool, bool>;
  using Clusters = std::vector<std::vector<Member>>;
  using ImageErrors = std::map<unsigned long long, StatusResult>;

  explicit DuplicateImagesResult(StatusResult const& status);
  DuplicateImagesResult(Clusters&& duplicateClusters, ImageErrors&& imageErrors);

  StatusResult status;
  Clusters duplicateClusters;
  ImageErrors imageErrors;
};

// The asynchronous starts: the new task's id; 0 when no task was started.
struct AsyncTaskIdResult {
  explicit AsyncTaskIdResult(StatusResult const& status);
  explicit AsyncTaskIdResult(unsigned long long const& taskId);

  StatusResult status;
  unsigned long long taskId = 0;
};

// getAsyncTaskStatus: the state and (work done, total work).
struct AsyncTaskStatusResult {
  using Progress = std::pair<float, float>;

  explicit AsyncTaskStatusResult(StatusResult const& status);
  AsyncTaskStatusResult(AsyncTaskStatus taskStatus, Progress progress);

  StatusResult status;
  AsyncTaskStatus taskStatus = AsyncTaskStatus::CREATED;
  Progress progress{0.0F, 0.0F};
};

// checkDatabaseIntegrity.
struct DatabaseIntegrityResult {
  explicit DatabaseIntegrityResult(StatusResult const& status);
  explicit DatabaseIntegrityResult(bool hasIntactIntegrity);

  StatusResult status;
  bool hasIntactIntegrity = false;
};

// getUpdateSteps: the names of the update steps recorded in the database.
struct UpdateStepsResult {
  explicit UpdateStepsResult(StatusResult const& status);
  explicit UpdateStepsResult(std::vector<std::string> const& updateSteps);

  StatusResult status;
  std::vector<std::string> updateSteps;
};

// getPluginVersionInformation: plug-in name -> (major, minor).
struct PluginVersionsResult {
  using PluginVersions = std::map<std::string, std::pair<int, int>>;

  explicit PluginVersionsResult(StatusResult const& status);
  explicit PluginVersionsResult(PluginVersions&& pluginVersions);

  StatusResult status;
  PluginVersions pluginVersions;
};

// A flag (no API function answers with it).
struct BooleanResult {
  explicit BooleanResult(StatusResult const& status);
  explicit BooleanResult(bool value);

  StatusResult status;
  bool value = false;
};

// getEntireImageRegionId. The failure value has all bits set, not 0: 0 could
// be a region id.
struct IdResult {
  explicit IdResult(StatusResult const& status);
  explicit IdResult(unsigned long long const& id);

  StatusResult status;
  unsigned long long id = ~0ULL;
};

// getImagesCount, getSimilarImagesCount,
// getNumberOfImagesRequiringBitcodeRepair.
struct CountResult {
  explicit CountResult(StatusResult const& status);
  explicit CountResult(unsigned long long count);

  StatusResult status;
  unsigned long long count = 0;
};

}  // namespace qor::tessiv::api
