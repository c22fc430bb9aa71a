#pragma once

#include "qor/tessiv/engine/Visitor.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperationList.hpp"
#include "qor/tessiv/engine/database/sqlite/TransactionQueries.hpp"

namespace qor::tessiv::engine::database::sqlite {

// Turns a database operation into the statements of one transaction. The
// database transaction dispatches the operation by its tag to the
// composeQuery overload of its class; a class without an overload of its own
// reaches the root's, which throws std::runtime_error "QueryComposer:
// composeQuery is not implemented for this Operation (DatabaseOperation)".
//
// Each overload reads the operation through its accessors only and returns
// the statements in execution order, with "?N" placeholders numbered from 1
// and their values in each statement's parameter map; a reading statement
// comes last, since only the last statement's rows come back. Checks of
// meaning are raised as error_handling::TessivException 100. The overloads of
// the operation families live in the source files under src/sqlite/compose/;
// a family's overloads are declared here, and the table built in the
// constructor picks them up by overload resolution.
//
// Holds no state besides its dispatch table; one instance may serve any number
// of threads at once.
class QueryComposer : public Visitor<TransactionQueries, operations::DatabaseOperation const> {
 public:
  struct VisitInvoker {
    template <class V, class T, class... Args>
    static TransactionQueries invoke(V& composer, T& operation, Args&&...) {
      return composer.composeQuery(operation);
    }
  };

  // Binds the dispatch table, building it (and numbering the operation
  // family) on the first construction in the process.
  QueryComposer();

  TransactionQueries composeQuery(operations::DatabaseOperation const& operation) const;

  // Maintenance and update markers (src/sqlite/compose/MaintenanceQueries.cpp).
  TransactionQueries composeQuery(
      operations::GetDatabaseUpdateInfosOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::CheckDatabaseIntegrityOperation const& operation) const;

  // Schema steps, in the order the engine applies them
  // (src/sqlite/compose/SchemaStepQueries.cpp). Plug-in names and the update
  // identifier are written into the statements, so each must consist of
  // ASCII letters and digits only; any other name throws TessivException 100.
  TransactionQueries composeQuery(
      operations::UpdateOperationImagesAnnotationsDetachments const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationImagesAnnotationsAttachments const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationPluginsVersions const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationRegionRelationsForeignKey const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationAnnotationRelationsPluginIdIndex const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationImagesAnnotationsAttachmentsRegionIdIndex const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationAnnotationRelationsAnnotationIdIndex const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationImagesTableRemoveHashKeys const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationRemoveForeignKeysAttachments const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationRemoveForeignKeysDetachments const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationCreateTableTessivInfo const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationAddColumnImagesCountToTableAnnotations const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationAddRegionRelationsCoveringIndex const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationAddColumnAnalysisStatusToTableImages const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationRemoveInferenceEngineFromTableTessivInfo const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationCorrectAnnotationConfidences const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationAddImagesAnnotationsAttachmentsIndex const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationAddImagesAnnotationsAttachmentsAnnotationIdIndex const& operation)
      const;
  TransactionQueries composeQuery(
      operations::UpdateOperationFixImagesPluginsRelationPreserveAnnotations const& operation)
      const;
  TransactionQueries composeQuery(
      operations::UpdateOperationFixImageAnalysisStatus const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationRepairImagesCountInAnnotations const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationInitializeRepairBitcodes const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationCreateTableDatabaseUserUpdateInfo const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationAddRegionRelationsImageIdIndex const& operation) const;
  TransactionQueries composeQuery(
      operations::UpdateOperationRegionsDetachments const& operation) const;
};

}  // namespace qor::tessiv::engine::database::sqlite
