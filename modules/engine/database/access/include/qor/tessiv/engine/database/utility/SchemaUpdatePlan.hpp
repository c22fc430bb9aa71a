#pragma once

// Which schema steps an engine database still needs, from the update markers
// read once at start-up.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qor::tessiv::utility {

struct SchemaStep {
  int number;               // 1 to 25, the order in which steps run
  std::string_view marker;  // recorded in database_update_info by the step
};

// The 25 steps in the order in which they run.
std::vector<SchemaStep> const& schemaSteps();

// The numbers of the steps to run, in order, for a file whose markers are
// `markersRead`: every step whose marker is missing, except one whose whole
// change an earlier step of the same run already makes. Step 8 rebuilds images
// with analysis_status (and the statuses step 14 would give), so step 14,
// whose ALTER TABLE would then fail, is left out after it. Steps whose marker
// an earlier step only records still run: step 4 records the markers of steps
// 13 and 24 but drops the indexes with the old table, and step 20 refines the
// statuses that step 8 copies.
std::vector<int> schemaStepsToRun(std::set<std::string> const& markersRead);

}  // namespace qor::tessiv::utility
