/*
 * Decides which schema update steps a database still needs at start-up. schemaSteps lists every
 * step in run order, each paired with the marker its statements write to database_update_info.
 * schemaStepsToRun takes the markers already read from a file and returns, in the same order, the
 * numbers of the steps whose marker is missing. A step can make a later step unnecessary when its
 * own statements already make that change, and those later steps are left out of the result.
 */
#include "qor/tessiv/engine/database/utility/SchemaUpdatePlan.hpp"

#include <algorithm>
#include <map>

namespace qor::tessiv::utility {

namespace {

// Steps whose entire change is made by another step (step -> steps it makes
// unnecessary when it runs earlier in the same start-up).
std::map<int, std::vector<int>> const& _supersedes() {
  // Step 8 rebuilds images through getQueriesCreateTableImages, which already gives the table an
  // analysis_status column. Step 14's ALTER TABLE ADD COLUMN would then fail on a duplicate
  // column.
  static std::map<int, std::vector<int>> const table = {
      {8, {14}},
  };
  return table;
}

}  // namespace

std::vector<SchemaStep> const& schemaSteps() {
  // The vector order is the run order. All twenty-five markers also appear among the creation
  // statements, so a new file yields an empty plan.
  static std::vector<SchemaStep> const steps = {
      {1, "UpdatedImagesAnnotationsDetachments"},
      {2, "UpdatedImagesAnnotationsAttachments"},
      {3, "UpdatedPluginsVersions"},
      {4, "UpdatedRegionRelationsForeignKey"},
      {5, "UpdatedAnnotationRelationsPluginIdIndex"},
      {6, "UpdatedImagesAnnotationsAttachmentsRegionIdIndex"},
      {7, "UpdatedAnnotationRelationsAnnotationIdIndex"},
      {8, "UpdatedImagesTableRemovedHashKey"},
      {9, "UpdatedRemoveForeignKeysAttachments"},
      {10, "UpdatedRemoveForeignKeysDetachments"},
      {11, "UpdatedCreateTableTessivInfo"},
      {12, "UpdatedAddColumnImagesCountToTableAnnotations"},
      {13, "UpdatedRegionRelationsCoveringIndex"},
      {14, "UpdatedImagesTableAddAnalysisStatus"},
      {15, "UpdatedRemoveInferenceEngineFromTableTessivInfo"},
      {16, "UpdatedCorrectAnnotationConfidences"},
      {17, "UpdatedImagesAnnotationsAttachmentsIndex"},
      {18, "UpdatedImagesAnnotationsAttachmentsAnnotationIdIndex"},
      {19, "UpdatedFixImagesPluginsRelationPreserveAnnotations"},
      {20, "UpdatedFixImageAnalysisStatus2"},
      {21, "UpdateRepairImagesCountInAnnotations"},
      {22, "UpdateInitializeRepairHSVBitcodes"},
      {23, "UpdatedCreateTableDatabaseUserUpdateInfo"},
      {24, "UpdatedRegionRelationsImageIdIndex"},
      {25, "UpdatedRegionsDetachments"},
  };
  return steps;
}

// Example: an empty marker set returns 24 numbers, all but 14, because step 8 comes first and
// lists 14. If the markers include step 8's marker but not step 14's, step 8 is skipped, nothing
// lists 14, and step 14 runs. A step can only drop steps that come after it in the list.
std::vector<int> schemaStepsToRun(std::set<std::string> const& markersRead) {
  std::vector<int> toRun;
  std::vector<int> madeUnnecessary;
  for (SchemaStep const& step : schemaSteps()) {
    // A step whose marker is already in the file is skipped, and a skipped step drops no other
    // step.
    if (markersRead.count(std::string(step.marker)) != 0) continue;
    if (std::find(madeUnnecessary.begin(), madeUnnecessary.end(), step.number) !=
        madeUnnecessary.end()) {
      continue;
    }
    toRun.push_back(step.number);
    auto const found = _supersedes().find(step.number);
    if (found != _supersedes().end()) {
      madeUnnecessary.insert(madeUnnecessary.end(), found->second.begin(), found->second.end());
    }
  }
  return toRun;
}

}  // namespace qor::tessiv::utility
