// The 25 schema steps: each becomes one transaction of the statements its
// builder writes (steps 19 and 20 are written here, and step 23 adds the
// record of a user-level step, its one bound parameter). The steps that
// rebuild a referenced table run with foreign keys off, as their builders
// ask.

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ClauseBuilders.hpp"
#include "ComposerRefusals.hpp"
#include "ComposerStatements.hpp"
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
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/engine/database/utility/SchemaUpdateStatements.hpp"
#include "qor/tessiv/engine/utility/AnalysisStatus.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;
using namespace utility;

namespace {

using Statements = std::vector<std::string>;

// Every statement becomes a sub-query without parameters in one transaction. Foreign keys stay on
// unless the caller passes true.
TransactionQueries _queries(Statements const& statements, bool disableForeignKeys = false) {
  std::vector<SubQuery> queries;
  queries.reserve(statements.size());
  for (std::string const& statement : statements)
    queries.emplace_back(statement, QueryParameters{});
  TransactionQueries transaction(std::move(queries));
  transaction.setDisableForeignKeys(disableForeignKeys);
  return transaction;
}

// For builders that only append statements and never need foreign keys off.
TransactionQueries _step(void (*builder)(Statements&)) {
  Statements statements;
  builder(statements);
  return _queries(statements);
}

// The builder reports through the flag whether its statements need foreign keys off. The flag
// starts false, so a builder that leaves it alone runs with them on.
TransactionQueries _rebuildStep(void (*builder)(Statements&, bool&)) {
  Statements statements;
  bool disableForeignKeys = false;
  builder(statements, disableForeignKeys);
  return _queries(statements, disableForeignKeys);
}

// Names reach the SQL text between single quotes, unescaped: only names of
// ASCII letters and digits may pass.
std::string const& _checked(std::string const& name) {
  // Passes texts::kNameNotAllowed to checkedIdentifier, which is called for each name before that
  // name reaches any statement.
  return checkedIdentifier(name, texts::kNameNotAllowed);
}

// A statement of ComposerStatements.hpp with each {slot} replaced by the value
// given for it.
using Slot = std::pair<std::string_view, std::string>;

// Copies text up to each '{', looks up the name between the braces among the given slots, appends
// that slot's value as is, and continues after the '}'. Example: "SET s = {status};" with
// {"status","3"} gives "SET s = 3;". Values are not escaped, so callers pass only numbers or
// checked names. Unused slots are ignored, and a name that appears twice is filled both times.
std::string _filled(std::string_view statement, std::initializer_list<Slot> slots) {
  std::string sql;
  for (;;) {
    std::size_t const open = statement.find('{');
    sql += statement.substr(0, open);
    // With no '{' left, substr(0, npos) has copied the rest of the text, so the result is
    // complete.
    if (open == std::string_view::npos) return sql;
    std::size_t const close = statement.find('}', open);
    std::string_view const name = statement.substr(open + 1, close - open - 1);
    auto const slot = std::find_if(slots.begin(), slots.end(),
                                   [&](Slot const& given) { return given.first == name; });
    // Every statement is composed in the golden tests, so this is a slip in
    // a composer, never an answer to a request.
    if (slot == slots.end())
      throw std::logic_error("statement slot not filled: " + std::string(name));
    // remove_prefix drops everything through the '}', so the next search starts after this slot.
    sql += slot->second;
    statement.remove_prefix(close + 1);
  }
}

}  // namespace

// A plain step: the builder's statements run in one transaction with foreign keys on.
TransactionQueries QueryComposer::composeQuery(
    UpdateOperationImagesAnnotationsDetachments const&) const {
  return _step(getUpdateQueriesImageAnnotationsDetachments);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationImagesAnnotationsAttachments const&) const {
  return _step(getUpdateQueriesImageAnnotationsAttachments);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationPluginsVersions const& operation) const {
  // This loop only checks the names; the builder then writes the same names into the statements.
  for (PluginVersion const& plugin : operation.pluginInfos()) _checked(plugin.first);
  Statements statements;
  bool disableForeignKeys = false;
  getUpdateQueriesPluginsVersions(statements, disableForeignKeys, operation.pluginInfos());
  return _queries(statements, disableForeignKeys);
}

// A rebuild step: the builder decides whether foreign keys are turned off.
TransactionQueries QueryComposer::composeQuery(
    UpdateOperationRegionRelationsForeignKey const&) const {
  return _rebuildStep(getUpdateQueriesRegionRelationsForeignKey);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationAnnotationRelationsPluginIdIndex const&) const {
  return _step(getUpdateQueriesAnnotationRelationsPluginIdIndex);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationImagesAnnotationsAttachmentsRegionIdIndex const&) const {
  return _step(getUpdateQueriesImagesAnnotationsAttachmentsRegionIdIndex);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationAnnotationRelationsAnnotationIdIndex const&) const {
  return _step(getUpdateQueriesAnnotationRelationsAnnotationIdIndex);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationImagesTableRemoveHashKeys const&) const {
  // A rebuild step as well, so foreign keys follow the builder's flag.
  return _rebuildStep(getUpdateQueriesImagesTableRemoveHashKeys);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationRemoveForeignKeysAttachments const&) const {
  return _step(getUpdateQueriesRemoveForeignKeysAttachments);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationRemoveForeignKeysDetachments const&) const {
  return _step(getUpdateQueriesRemoveForeignKeysDetachments);
}

TransactionQueries QueryComposer::composeQuery(UpdateOperationCreateTableTessivInfo const&) const {
  return _step(getUpdateQueriesCreateTableTessivInfo);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationAddColumnImagesCountToTableAnnotations const&) const {
  return _step(getUpdateQueriesAddColumnImagesCountToTableAnnotations);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationAddRegionRelationsCoveringIndex const&) const {
  return _step(getUpdateQueriesRegionRelationsCoveringIndex);
}

// The new column starts at 0; photos that a plug-in analysed before the
// column existed get the status that says so.
TransactionQueries QueryComposer::composeQuery(
    UpdateOperationAddColumnAnalysisStatusToTableImages const&) const {
  // The column is added first, because the status statement that follows writes into it in the
  // same transaction.
  Statements statements;
  getUpdateQueriesAddColumnAnalysisStatusToTableImages(statements);
  // The status number is filled into the text as a decimal.
  statements.push_back(
      _filled(texts::kSetStatusOfRelated,
              {{"status", std::to_string(ANALYSIS_STATUS_ANALYZED_BEFORE_STATUS)}}));
  return _queries(statements);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationRemoveInferenceEngineFromTableTessivInfo const&) const {
  return _step(getUpdateQueriesRemoveTessivInfoInferenceEngine);
}

// An empty name means that tagger is absent and is allowed.
TransactionQueries QueryComposer::composeQuery(
    UpdateOperationCorrectAnnotationConfidences const& operation) const {
  // Pointers are used so the names are neither copied nor moved into the initializer list; both
  // accessors return references.
  for (std::string const* name :
       {&operation.customTaggerName(), &operation.pictureTraitTaggerName()}) {
    if (!name->empty()) _checked(*name);
  }
  Statements statements;
  getUpdateQueriesCorrectAnnotationConfidences(statements, operation.customTaggerName(),
                                               operation.pictureTraitTaggerName());
  return _queries(statements);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationAddImagesAnnotationsAttachmentsIndex const&) const {
  return _step(getUpdateQueriesImagesAnnotationsAttachmentsIndex);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationAddImagesAnnotationsAttachmentsAnnotationIdIndex const&) const {
  return _step(getUpdateQueriesImagesAnnotationsAttachmentsAnnotationIdIndex);
}

// Every photo related to the scene-embedding extractor becomes related to each
// configured tagger version as well.
TransactionQueries QueryComposer::composeQuery(
    UpdateOperationFixImagesPluginsRelationPreserveAnnotations const& operation) const {
  // Checked once and reused in every tagger statement.
  std::string const& extractor = _checked(operation.sceneEmbeddingExtractorName());
  Statements statements;
  // One statement per tagger version. With no tagger only the marker statement is written.
  for (PluginVersion const& tagger : operation.configuredTaggers()) {
    statements.push_back(
        _filled(texts::kRelateTagger, {{"tagger", _checked(tagger.first)},
                                       {"major", std::to_string(tagger.second.first)},
                                       {"minor", std::to_string(tagger.second.second)},
                                       {"extractor", extractor}}));
  }
  // The marker is written after the updates in the same transaction, so it is recorded only if
  // they all succeed.
  statements.push_back(markerStatement(std::string(texts::kFixRelationsMarker)));
  return _queries(statements);
}

// A photo analysed before the status column existed and related to every
// configured plug-in version counts as analysed now. With an empty list the
// statement has no condition and the database refuses it, so the step fails
// and its marker stays missing.
TransactionQueries QueryComposer::composeQuery(
    UpdateOperationFixImageAnalysisStatus const& operation) const {
  // Example with two plug-ins: the conditions become "cond1" kPluginConditionOr "cond2", and count
  // becomes "2".
  auto const& plugins = operation.configuredTaggersAndFeatureExtractors();
  std::string conditions;
  for (PluginVersion const& plugin : plugins) {
    if (!conditions.empty()) conditions += texts::kPluginConditionOr;
    conditions +=
        _filled(texts::kPluginCondition, {{"name", _checked(plugin.first)},
                                          {"major", std::to_string(plugin.second.first)},
                                          {"minor", std::to_string(plugin.second.second)}});
  }
  Statements statements;
  statements.push_back(_filled(
      texts::kFixStatus, {{"analysed", std::to_string(ANALYSIS_STATUS_ANALYZED)},
                          {"plugins", conditions},
                          {"count", std::to_string(plugins.size())},
                          {"before", std::to_string(ANALYSIS_STATUS_ANALYZED_BEFORE_STATUS)}}));
  // As in the relation fix, the marker is the last statement in the step's transaction.
  statements.push_back(markerStatement(std::string(texts::kFixStatusMarker)));
  return _queries(statements);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationRepairImagesCountInAnnotations const&) const {
  return _step(getUpdateQueriesRepairImagesCountInAnnotations);
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationInitializeRepairBitcodes const& operation) const {
  // Feature type names and the update identifier are checked before the builder writes them into
  // statements.
  for (std::string const& featureType : operation.featureTypes()) _checked(featureType);
  std::string const updateIdentifier = operation.updateIdentifier();
  _checked(updateIdentifier);
  Statements statements;
  getUpdateQueriesInitializeRepairBitcodes(statements, operation.featureTypes(), updateIdentifier,
                                           operation.fillTable());
  return _queries(statements);
}

// The table of user-level steps, and in the same transaction the user step a
// new file holds as well; the step may run again on a file that has both, so
// the step is recorded only where it is missing.
TransactionQueries QueryComposer::composeQuery(
    UpdateOperationCreateTableDatabaseUserUpdateInfo const&) const {
  // The row is added after the builder's statements, which create the table it goes into. Its one
  // value is bound as ?1 rather than written into the text.
  TransactionQueries transaction = _step(getUpdateQueriesCreateTableDatabaseUserUpdateInfo);
  transaction.queries.push_back(
      _createQuery(std::string(texts::kAddUserStep),
                   _createQueryParameter(std::string(texts::kUserStepOfStep23))));
  return transaction;
}

TransactionQueries QueryComposer::composeQuery(
    UpdateOperationAddRegionRelationsImageIdIndex const&) const {
  return _step(getUpdateQueriesRegionRelationsImageIdIndex);
}

// The last of the plain steps.
TransactionQueries QueryComposer::composeQuery(UpdateOperationRegionsDetachments const&) const {
  return _step(getUpdateQueriesRegionsDetachments);
}

}  // namespace qor::tessiv::engine::database::sqlite
