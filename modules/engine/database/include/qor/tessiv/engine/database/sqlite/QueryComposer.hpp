#pragma once

#include "qor/tessiv/engine/Visitor.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperationList.hpp"
#include "qor/tessiv/engine/database/sqlite/TransactionQueries.hpp"

namespace qor::tessiv::engine::database::sqlite {

// Turns a database operation into the statements of one transaction. The
// database transaction dispatches the operation by its tag to the
// composeQuery overload of its class. Every class of the operation list must
// have an overload of its own, else the composer does not compile; one whose
// composition comes later gets an overload that calls
// throwOperationNotImplemented(). A plain root object reaches the root's
// overload, which throws std::runtime_error "QueryComposer: composeQuery is
// not implemented for this Operation (DatabaseOperation)".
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
      static_assert(
          requires(OwnOverload<T> own) { composer.composeQuery(own); },
          "QueryComposer: a listed operation has no composeQuery overload of its own");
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

  // Registration and completion of a photo with the results of its analysis
  // (src/sqlite/compose/ImageRegistrationQueries.cpp). Plug-in, feature and
  // mapper names are written into the statements, so each must consist of
  // ASCII letters and digits only; any other name, and a segmenter or tagger
  // missing from the operation's plug-ins, throws TessivException 100.
  TransactionQueries composeQuery(operations::AddImageOperation const& operation) const;
  TransactionQueries composeQuery(operations::CompleteImageOperation const& operation) const;

  // Plug-in rows, descriptor and code tables and rows
  // (src/sqlite/compose/PluginTableQueries.cpp). Names are checked as above.
  TransactionQueries composeQuery(operations::AddBitcodeOperation const& operation) const;
  TransactionQueries composeQuery(operations::AddBitcodeTableOperation const& operation) const;
  TransactionQueries composeQuery(operations::AddDescriptorOperation const& operation) const;
  TransactionQueries composeQuery(operations::AddDescriptorTableOperation const& operation) const;
  TransactionQueries composeQuery(operations::AddPluginOperation const& operation) const;
  TransactionQueries composeQuery(operations::UpdateTaggerOperation const& operation) const;
  TransactionQueries composeQuery(operations::RemovePluginsOperation const& operation) const;
  TransactionQueries composeQuery(operations::RepairBitcodeOperation const& operation) const;

  // Similarity, descriptor and code reads (src/sqlite/compose/SimilarityQueries.cpp,
  // DescriptorReadQueries.cpp). Table, plug-in and distance-function names
  // are checked as above; annotation texts, examples and file URIs are bound.
  TransactionQueries composeQuery(operations::BitcodeRetrievalOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetBitcodeOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetBitcodesOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetDescriptorOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetDescriptorsOperation const& operation) const;
  TransactionQueries composeQuery(operations::RetrievalOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetSimilarFacesOperation const& operation) const;
  TransactionQueries composeQuery(operations::CheckHasDescriptorsOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::GetImagesForBitcodeRepairOperation const& operation) const;

  // Keyword search (src/sqlite/compose/FilteredImageQueries.cpp); a null term
  // throws TessivException 100.
  TransactionQueries composeQuery(operations::GetFilteredImagesOperation const& operation) const;

  // Annotation reads (src/sqlite/compose/AnnotationReadQueries.cpp). Tag
  // lists come as JSON arrays; tagger names are checked as above.
  TransactionQueries composeQuery(operations::GetAnnotationsImagesCount const& operation) const;
  TransactionQueries composeQuery(operations::GetKnownAnnotationsOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetAnnotationsOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::GetAnnotationsByCustomIdsOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::GetAnnotationsWithConfidencesOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::GetRegionAnnotationsWithConfidencesOperation const& operation) const;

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

  // Maintenance, version and user-update records, one statement each
  // (src/sqlite/compose/MaintenanceRecordQueries.cpp).
  TransactionQueries composeQuery(operations::VacuumDatabaseOperation const& operation) const;
  TransactionQueries composeQuery(operations::OptimizeDatabaseOperation const& operation) const;
  TransactionQueries composeQuery(operations::CleanupDatabaseOperation const& operation) const;
  TransactionQueries composeQuery(operations::BackupDatabaseOperation const& operation) const;
  TransactionQueries composeQuery(operations::AddTessivVersionInfoOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::GetTessivVersionInfosOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetUserUpdateStepsOperation const& operation) const;
  TransactionQueries composeQuery(operations::AddUserUpdateStepOperation const& operation) const;

  // Photo reads (src/sqlite/compose/ImageReadQueries.cpp and
  // ImageListQueries.cpp). Folders match as exact, case-sensitive prefixes
  // (FolderMatch.hpp); URI lists of more than 999 entries are cut into
  // statements of at most 999 placeholders.
  TransactionQueries composeQuery(operations::CheckImageExistenceOperation const& operation) const;
  TransactionQueries composeQuery(operations::CheckTableExistenceOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::GetImagesAnalysisStatusOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetImagesPluginsOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetFileUriOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetImageCountOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetImageIdsOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetImagesOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetErrorImagesOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetFileUrisByIdsOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetIdsByFileUrisOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetImagesInDirectoryOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetThumbnailsOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetImageDataOperation const& operation) const;
  TransactionQueries composeQuery(operations::CheckHasImagesOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::GetImagesWithSpecialStatusOperation const& operation) const;

  // Region reads (src/sqlite/compose/RegionReadQueries.cpp). Segmenter names
  // must consist of ASCII letters and digits, else TessivException 100.
  TransactionQueries composeQuery(operations::GetRegionIdsOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetImageRegionIdsOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetImageRegionInfosOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetRegionCountOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetRegionsOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetRegionsIdsOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetRegionsByIdsOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::GetRegionsDetachmentsOperation const& operation) const;

  // Annotation writes (src/sqlite/compose/AnnotationWriteQueries.cpp).
  // Plug-in names must consist of ASCII letters and digits, else
  // TessivException 100.
  TransactionQueries composeQuery(operations::AddAnnotationOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::AddOrUpdateAnnotationRelationOperation const& operation) const;
  TransactionQueries composeQuery(operations::RenameAnnotationOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::AddOrUpdateImageAnnotationsOperation const& operation) const;
  TransactionQueries composeQuery(operations::RemoveAnnotationOperation const& operation) const;
  TransactionQueries composeQuery(
      operations::RemoveAnnotationRelationsOperation const& operation) const;

  // Photo update writes (src/sqlite/compose/ImageUpdateQueries.cpp). Plug-in,
  // feature and mapper names must consist of ASCII letters and digits, else
  // TessivException 100.
  TransactionQueries composeQuery(operations::UpdateImageOperation const& operation) const;
  TransactionQueries composeQuery(operations::SetAnalysisStatusOperation const& operation) const;
  TransactionQueries composeQuery(operations::AddErrorImageOperation const& operation) const;
  TransactionQueries composeQuery(operations::AddThumbnailOperation const& operation) const;

  // Region writes, URI moves, photo removal and the canonical spelling of
  // stored file URIs (src/sqlite/compose/RegionWriteQueries.cpp,
  // ImageRemovalQueries.cpp). Folders match as exact, case-sensitive
  // prefixes and moves rewrite only the leading folder part of a URI.
  TransactionQueries composeQuery(operations::AddRegionOperation const& operation) const;
  TransactionQueries composeQuery(operations::RemoveImageOperation const& operation) const;
  TransactionQueries composeQuery(operations::RemoveImageDirectoryOperation const& operation) const;
  TransactionQueries composeQuery(operations::UpdateImageRegionsOperation const& operation) const;
  TransactionQueries composeQuery(operations::UpdateFileUrisOperation const& operation) const;
  TransactionQueries composeQuery(operations::UpdateFileUriOperation const& operation) const;
  TransactionQueries composeQuery(operations::RemoveImageRegionsOperation const& operation) const;
  TransactionQueries composeQuery(operations::GetFileUriSpellingsOperation const& operation) const;
  TransactionQueries composeQuery(operations::RespellFileUrisOperation const& operation) const;
};

}  // namespace qor::tessiv::engine::database::sqlite
