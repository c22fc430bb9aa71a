// The schema steps an older engine database still needs, run in the order of
// the database layer's plan, each as one operation with its marker.

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "HandlerConvention.hpp"
#include "PluginInfo.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationAddColumnAnalysisStatusToTableImages.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationAddColumnImagesCountToTableAnnotations.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationAddImagesAnnotationsAttachmentsAnnotationIdIndex.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationAddImagesAnnotationsAttachmentsIndex.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationAddRegionRelationsCoveringIndex.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationAddRegionRelationsImageIdIndex.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationAnnotationRelationsAnnotationIdIndex.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationAnnotationRelationsPluginIdIndex.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationCorrectAnnotationConfidences.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationCreateTableDatabaseUserUpdateInfo.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationCreateTableTessivInfo.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationFixImageAnalysisStatus.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationFixImagesPluginsRelationPreserveAnnotations.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationImagesAnnotationsAttachments.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationImagesAnnotationsAttachmentsRegionIdIndex.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationImagesAnnotationsDetachments.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationImagesTableRemoveHashKeys.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationInitializeRepairBitcodes.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationPluginsVersions.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationRegionRelationsForeignKey.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationRegionsDetachments.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationRemoveForeignKeysAttachments.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationRemoveForeignKeysDetachments.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationRemoveInferenceEngineFromTableTessivInfo.hpp"
#include "qor/tessiv/engine/database/operations/UpdateOperationRepairImagesCountInAnnotations.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/database/utility/SchemaUpdatePlan.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using error_handling::TessivException;

namespace {

// One step's operation and the text its failure starts with.
struct Step {
  // Owned through unique_ptr, so a Step can be moved but not copied; _step returns it by value.
  std::unique_ptr<ops::DatabaseOperation> operation;
  // Handed to runOrThrow, which puts it in front of the operation's own text when the step fails.
  std::string failurePrefix;
};

// Step numbers start at 1 while the plan's list starts at 0, so step 16 reads entry 15. at()
// throws std::out_of_range for a number outside the list.
std::string _marker(int step) { return std::string(utility::schemaSteps().at(step - 1).marker); }

// A step whose operation takes no arguments; its failure names its marker.
template <class Operation>
Step _generic(int step) {
  // The operation is built with its default constructor; its failure text names the marker the
  // plan holds for this step.
  return {std::make_unique<Operation>(), texts::genericStepFailed(_marker(step))};
}

// A step whose operation takes arguments; its failure names the step.
template <class Operation, class... Arguments>
Step _namedStep(std::string const& name, Arguments&&... arguments) {
  // Forwards the arguments unchanged to the operation's constructor; the failure text uses the
  // given name, not the marker.
  return {std::make_unique<Operation>(std::forward<Arguments>(arguments)...),
          texts::stepFailed(name)};
}

// The same, named by its operation's class.
template <class Operation, class... Arguments>
Step _writtenOut(Arguments&&... arguments) {
  // Uses the operation's class name as the step name, so the failure text for step 3 names
  // UpdateOperationPluginsVersions.
  return _namedStep<Operation>(className<Operation>(), std::forward<Arguments>(arguments)...);
}

// What the loaded plug-ins contribute to the steps that take arguments.
struct LoadedPlugins {
  // Every field is filled once, before any step runs, and is read by the step noted beside it.
  ops::PluginVersionList all;                            // step 3
  std::set<std::string> taggerAndExtractorNames;         // step 14
  // Stays empty unless a tagger named kPictureTraitTagger is loaded; step 16 then receives the
  // empty string.
  std::string pictureTraitTagger;                        // step 16, empty when not loaded
  // Holds the extractors and every automated tagger except the scene content tagger, which step
  // 14's name set still includes.
  std::vector<ops::PluginVersion> taggersAndExtractors;  // step 20
};

// Builds a fresh Step for one plan number. Numbers 1 to 25 each map to one operation, and any
// other number throws std::logic_error.
Step _step(int step, LoadedPlugins const& plugins, bool fillRepairList) {
  // Read only by step 19.
  std::string const pictureTrait(texts::kPictureTraitTagger);
  switch (step) {
    case 1:
      return _generic<ops::UpdateOperationImagesAnnotationsDetachments>(step);
    case 2:
      return _generic<ops::UpdateOperationImagesAnnotationsAttachments>(step);
    case 3:
      // Receives every plug-in that getPluginInfos reports, not just the taggers and extractors.
      return _writtenOut<ops::UpdateOperationPluginsVersions>(plugins.all);
    case 4:
      return _generic<ops::UpdateOperationRegionRelationsForeignKey>(step);
    case 5:
      return _generic<ops::UpdateOperationAnnotationRelationsPluginIdIndex>(step);
    case 6:
      return _generic<ops::UpdateOperationImagesAnnotationsAttachmentsRegionIdIndex>(step);
    case 7:
      return _generic<ops::UpdateOperationAnnotationRelationsAnnotationIdIndex>(step);
    case 8:
      return _generic<ops::UpdateOperationImagesTableRemoveHashKeys>(step);
    case 9:
      return _generic<ops::UpdateOperationRemoveForeignKeysAttachments>(step);
    case 10:
      return _generic<ops::UpdateOperationRemoveForeignKeysDetachments>(step);
    case 11:
      return _generic<ops::UpdateOperationCreateTableTessivInfo>(step);
    case 12:
      return _generic<ops::UpdateOperationAddColumnImagesCountToTableAnnotations>(step);
    case 13:
      return _generic<ops::UpdateOperationAddRegionRelationsCoveringIndex>(step);
    case 14:
      return _writtenOut<ops::UpdateOperationAddColumnAnalysisStatusToTableImages>(
          plugins.taggerAndExtractorNames);
    case 15:
      return _generic<ops::UpdateOperationRemoveInferenceEngineFromTableTessivInfo>(step);
    case 16:
      // Takes the custom tagger from the configuration in force, together with the picture trait
      // tagger's name when it is loaded.
      return _writtenOut<ops::UpdateOperationCorrectAnnotationConfidences>(
          utility::Configuration::instance().customTagger(), plugins.pictureTraitTagger);
    case 17:
      return _generic<ops::UpdateOperationAddImagesAnnotationsAttachmentsIndex>(step);
    case 18:
      return _generic<ops::UpdateOperationAddImagesAnnotationsAttachmentsAnnotationIdIndex>(step);
    case 19:
      // The three taggers, their version pairs and the extractor name are fixed here and do not
      // depend on which plug-ins are loaded.
      return _writtenOut<ops::UpdateOperationFixImagesPluginsRelationPreserveAnnotations>(
          std::vector<ops::PluginVersion>{{std::string(texts::kSceneContentTagger), {2, 0}},
                                          {std::string(texts::kColorPaletteTagger), {1, 1}},
                                          {pictureTrait, {1, 1}}},
          std::string(texts::kSceneEmbeddingExtractor));
    case 20:
      return _writtenOut<ops::UpdateOperationFixImageAnalysisStatus>(plugins.taggersAndExtractors);
    case 21:
      return _generic<ops::UpdateOperationRepairImagesCountInAnnotations>(step);
    case 22:
      // The same text is both the step name in the failure prefix and the identifier the operation
      // records. fillRepairList comes from whether step 16 already ran.
      return _namedStep<ops::UpdateOperationInitializeRepairBitcodes>(
          std::string(texts::kRepairHsvBitcodes),
          std::vector<std::string>{std::string(texts::kColorHistogramExtractor)},
          std::string(texts::kRepairHsvBitcodes), fillRepairList);
    case 23:
      return _generic<ops::UpdateOperationCreateTableDatabaseUserUpdateInfo>(step);
    case 24:
      return _generic<ops::UpdateOperationAddRegionRelationsImageIdIndex>(step);
    case 25:
      return _generic<ops::UpdateOperationRegionsDetachments>(step);
    default:
      throw std::logic_error("no schema step " + std::to_string(step));
  }
}

}  // namespace

// Asks the schema plan which steps the stored markers still lack. It returns when none are
// pending, throws DATABASE_NEEDS_UPDATE when automatic updates are off, and otherwise runs each
// pending step in plan order inside the caller's transaction.
template <class Transaction>
void RequestHandler<Transaction>::processDatabaseUpdatesIfNecessary(
    bool performAutomaticUpdates, std::vector<std::string> const& processedUpdates,
    Transaction& transaction) {
  // The set drops duplicate markers, so a marker recorded twice counts once.
  std::set<std::string> const markers(processedUpdates.begin(), processedUpdates.end());
  std::vector<int> const steps = utility::schemaStepsToRun(markers);
  // Returns before any plug-in information is gathered, so an up-to-date database costs only the
  // plan lookup.
  if (steps.empty()) return;
  // Refuses before any step runs, naming only the first pending marker; for example, a plan of
  // {16, 22} reports step 16's marker.
  if (!performAutomaticUpdates) {
    throw TessivException(error_handling::DATABASE_NEEDS_UPDATE,
                          texts::needUpdate(_marker(steps.front())));
  }

  // Collected once and shared by every step in this run.
  LoadedPlugins plugins;
  plugins.all = getPluginInfos({});
  for (auto const& tagger : automatedTaggers_) {
    std::string const name = tagger->getName();
    plugins.taggerAndExtractorNames.insert(name);
    // The empty() test keeps only the first match; since the name equals the constant, the stored
    // value is that constant.
    if (name == texts::kPictureTraitTagger && plugins.pictureTraitTagger.empty()) {
      plugins.pictureTraitTagger = name;
    }
    // The scene content tagger is left out of step 20's list but stays in step 14's names.
    if (name != texts::kSceneContentTagger)
      plugins.taggersAndExtractors.push_back(_createPluginInfo(*tagger));
  }
  // Every extractor goes into both step 14's names and step 20's list.
  for (auto const& extractor : featureExtractors_) {
    plugins.taggerAndExtractorNames.insert(extractor->getName());
    plugins.taggersAndExtractors.push_back(_createPluginInfo(*extractor));
  }
  // A file that went through step 16 in an earlier run holds codes of the
  // colour histogram that must be computed again.
  bool const fillRepairList = markers.count(_marker(16)) != 0;

  // Each operation is built just before it runs and released after it. When runOrThrow throws, the
  // loop ends there and the later steps do not run.
  for (int const number : steps) {
    Step const step = _step(number, plugins, fillRepairList);
    // A fresh result for each step, so no status carries over from the one before.
    ops::StatusResult result;
    engine::runOrThrow(transaction, *step.operation, result, step.failurePrefix,
                       error_handling::DATABASE_UPDATE_FAILED);
  }
}

// The member template is defined in this source file, so this line is what creates it for
// EngineTransaction.
template void RequestHandler<EngineTransaction>::processDatabaseUpdatesIfNecessary(
    bool, std::vector<std::string> const&, EngineTransaction&);

}  // namespace qor::tessiv::engine
