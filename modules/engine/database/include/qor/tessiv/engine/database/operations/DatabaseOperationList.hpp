/*
 * Registers the database operation family with the visitor machinery from Visitable.hpp without
 * pulling in any operation definition. The namespace block only forward-declares each class, and
 * the FamilyClasses specialization below names the same classes, in the same order, as a TypeList.
 * Code that dispatches over the family reads FamilyClasses<DatabaseOperation>::type to learn its
 * members and their positions. Each operation header shown derives from DatabaseOperation and
 * invokes DEFINE_VISITABLE(), so those headers and this list have to agree on the set of classes.
 */
#pragma once

// The database operation family in table order: the root first, then every
// operation class. A new operation class is forward-declared here and appended
// to the list; its DEFINE_VISITABLE() does not compile until it is, and the SQL
// composer binds its dispatch table over exactly this list.

#include "qor/tessiv/engine/Visitable.hpp"

namespace qor::tessiv::engine::database::operations {

// The root comes first here and at position 0 of the TypeList. Every operation class shown derives
// publicly from it, and it still gets a slot of its own like any member.
class DatabaseOperation;
// Incomplete types are enough because a TypeList only names its arguments. Including this header
// therefore brings in none of the operation headers, nor their includes such as
// RegisteredImage.hpp or AnnotationTerm.hpp.
class AddAnnotationOperation;
class AddOrUpdateAnnotationRelationOperation;
class RenameAnnotationOperation;
// The declarations run in the same order as the TypeList entries. Every name in the specialization
// must already be declared, so a missing or misspelt declaration shows up as a compile error
// there.
class AddBitcodeOperation;
class AddBitcodeTableOperation;
class AddDescriptorOperation;
class AddDescriptorTableOperation;
class AddTessivVersionInfoOperation;
class AddPluginOperation;
class AddImageOperation;
class AddRegionOperation;
class UpdateImageOperation;
class CompleteImageOperation;
class AddOrUpdateImageAnnotationsOperation;
class SetAnalysisStatusOperation;
class AddErrorImageOperation;
class AddThumbnailOperation;
class BitcodeRetrievalOperation;
class CheckImageExistenceOperation;
class CheckTableExistenceOperation;
// Its constructors pick between every photo, one file URI and one custom id. Passing an empty
// string to the file URI constructor leaves hasFileUri() false and hasCustomId false, so the
// request reads the same as the default one for every photo.
class GetImagesAnalysisStatusOperation;
class GetImagesPluginsOperation;
// The name stands as it is, without the Operation suffix, and the TypeList entry below spells it
// the same way.
class GetAnnotationsImagesCount;
class GetKnownAnnotationsOperation;
class GetAnnotationsOperation;
class GetAnnotationsByCustomIdsOperation;
// Its header keeps the field list private and offers two constructors, one for each kind of photo
// list.
class GetAnnotationsWithConfidencesOperation;
class GetRegionAnnotationsWithConfidencesOperation;
class GetBitcodeOperation;
// Its truncateBitcodes() is true for any nonzero numberOfBitsToUse. So 16 asks for codes cut to 16
// bits, and 0 asks for whole codes.
class GetBitcodesOperation;
// Its id constructor sets hasImageId to the negation of hasCustomId. Id 7 with hasCustomId false
// is read as image id 7, and with hasCustomId true as custom id 7. The file URI constructor leaves
// both flags false and id at 0.
class GetDescriptorOperation;
class GetDescriptorsOperation;
class GetTessivVersionInfosOperation;
class GetDatabaseUpdateInfosOperation;
class GetFileUriOperation;
class GetFilteredImagesOperation;
class GetImageCountOperation;
class GetImageIdsOperation;
class GetRegionIdsOperation;
class GetImageRegionIdsOperation;
class GetImageRegionInfosOperation;
class GetImagesOperation;
// Its default constructor stores IMAGE_ERROR_NONE with hasErrorCode false, and only the explicit
// constructor sets the flag. The flag, not the stored code, tells a filtered request from one for
// every error photo.
class GetErrorImagesOperation;
class GetRegionCountOperation;
class GetRegionsOperation;
class GetRegionsIdsOperation;
class GetRegionsByIdsOperation;
class RemoveAnnotationOperation;
class RemoveAnnotationRelationsOperation;
class RemoveImageOperation;
class RemoveImageDirectoryOperation;
class UpdateImageRegionsOperation;
class GetUserUpdateStepsOperation;
class AddUserUpdateStepOperation;
class RetrievalOperation;
class GetSimilarFacesOperation;
class GetFileUrisByIdsOperation;
class GetIdsByFileUrisOperation;
class GetImagesInDirectoryOperation;
class GetThumbnailsOperation;
// Its two constructors fill either imageIds or fileUris and leave the other list empty; both flags
// pass through unchanged.
class GetImageDataOperation;
class GetRegionsDetachmentsOperation;
class VacuumDatabaseOperation;
class OptimizeDatabaseOperation;
class CleanupDatabaseOperation;
class BackupDatabaseOperation;
class CheckDatabaseIntegrityOperation;
class UpdateFileUrisOperation;
class UpdateFileUriOperation;
class UpdateTaggerOperation;
class RemovePluginsOperation;
class RemoveImageRegionsOperation;
class CheckHasDescriptorsOperation;
class CheckHasImagesOperation;
class GetImagesWithSpecialStatusOperation;
class GetImagesForBitcodeRepairOperation;
class RepairBitcodeOperation;
class UpdateOperationImagesAnnotationsDetachments;
class UpdateOperationImagesAnnotationsAttachments;
class UpdateOperationPluginsVersions;
class UpdateOperationRegionRelationsForeignKey;
class UpdateOperationAnnotationRelationsPluginIdIndex;
class UpdateOperationImagesAnnotationsAttachmentsRegionIdIndex;
class UpdateOperationAnnotationRelationsAnnotationIdIndex;
class UpdateOperationImagesTableRemoveHashKeys;
class UpdateOperationRemoveForeignKeysAttachments;
class UpdateOperationRemoveForeignKeysDetachments;
class UpdateOperationCreateTableTessivInfo;
class UpdateOperationAddColumnImagesCountToTableAnnotations;
class UpdateOperationAddRegionRelationsCoveringIndex;
class UpdateOperationAddColumnAnalysisStatusToTableImages;
class UpdateOperationRemoveInferenceEngineFromTableTessivInfo;
class UpdateOperationCorrectAnnotationConfidences;
class UpdateOperationAddImagesAnnotationsAttachmentsIndex;
class UpdateOperationFixImageAnalysisStatus;
class UpdateOperationAddImagesAnnotationsAttachmentsAnnotationIdIndex;
class UpdateOperationFixImagesPluginsRelationPreserveAnnotations;
class UpdateOperationRepairImagesCountInAnnotations;
class UpdateOperationInitializeRepairBitcodes;
class UpdateOperationCreateTableDatabaseUserUpdateInfo;
class UpdateOperationAddRegionRelationsImageIdIndex;
class UpdateOperationRegionsDetachments;
// This class and RespellFileUrisOperation close the list, after the UpdateOperation run. Every
// earlier member therefore keeps the same position it would have without them.
class GetFileUriSpellingsOperation;
// A new class goes after this one and after the matching last TypeList entry. Inserting it in the
// middle would shift the position of every class behind it.
class RespellFileUrisOperation;

}  // namespace qor::tessiv::engine::database::operations

namespace qor::tessiv::engine {

// An explicit specialization has to be opened in the namespace of the primary template, here
// qor::tessiv::engine, so each entry carries the database::operations prefix. Because the root is
// the first entry, it receives a slot of its own beside the concrete operations.
template <>
struct FamilyClasses<database::operations::DatabaseOperation> {
  using type = TypeList<
      database::operations::DatabaseOperation, database::operations::AddAnnotationOperation,
      database::operations::AddOrUpdateAnnotationRelationOperation,
      database::operations::RenameAnnotationOperation, database::operations::AddBitcodeOperation,
      database::operations::AddBitcodeTableOperation, database::operations::AddDescriptorOperation,
      database::operations::AddDescriptorTableOperation,
      database::operations::AddTessivVersionInfoOperation, database::operations::AddPluginOperation,
      database::operations::AddImageOperation, database::operations::AddRegionOperation,
      database::operations::UpdateImageOperation, database::operations::CompleteImageOperation,
      database::operations::AddOrUpdateImageAnnotationsOperation,
      database::operations::SetAnalysisStatusOperation,
      database::operations::AddErrorImageOperation, database::operations::AddThumbnailOperation,
      database::operations::BitcodeRetrievalOperation,
      database::operations::CheckImageExistenceOperation,
      database::operations::CheckTableExistenceOperation,
      database::operations::GetImagesAnalysisStatusOperation,
      database::operations::GetImagesPluginsOperation,
      database::operations::GetAnnotationsImagesCount,
      database::operations::GetKnownAnnotationsOperation,
      database::operations::GetAnnotationsOperation,
      database::operations::GetAnnotationsByCustomIdsOperation,
      database::operations::GetAnnotationsWithConfidencesOperation,
      database::operations::GetRegionAnnotationsWithConfidencesOperation,
      database::operations::GetBitcodeOperation, database::operations::GetBitcodesOperation,
      database::operations::GetDescriptorOperation, database::operations::GetDescriptorsOperation,
      database::operations::GetTessivVersionInfosOperation,
      database::operations::GetDatabaseUpdateInfosOperation,
      database::operations::GetFileUriOperation, database::operations::GetFilteredImagesOperation,
      database::operations::GetImageCountOperation, database::operations::GetImageIdsOperation,
      database::operations::GetRegionIdsOperation, database::operations::GetImageRegionIdsOperation,
      database::operations::GetImageRegionInfosOperation, database::operations::GetImagesOperation,
      database::operations::GetErrorImagesOperation, database::operations::GetRegionCountOperation,
      database::operations::GetRegionsOperation, database::operations::GetRegionsIdsOperation,
      database::operations::GetRegionsByIdsOperation,
      database::operations::RemoveAnnotationOperation,
      database::operations::RemoveAnnotationRelationsOperation,
      database::operations::RemoveImageOperation,
      database::operations::RemoveImageDirectoryOperation,
      database::operations::UpdateImageRegionsOperation,
      database::operations::GetUserUpdateStepsOperation,
      database::operations::AddUserUpdateStepOperation, database::operations::RetrievalOperation,
      database::operations::GetSimilarFacesOperation,
      database::operations::GetFileUrisByIdsOperation,
      database::operations::GetIdsByFileUrisOperation,
      database::operations::GetImagesInDirectoryOperation,
      database::operations::GetThumbnailsOperation, database::operations::GetImageDataOperation,
      database::operations::GetRegionsDetachmentsOperation,
      database::operations::VacuumDatabaseOperation,
      database::operations::OptimizeDatabaseOperation,
      database::operations::CleanupDatabaseOperation, database::operations::BackupDatabaseOperation,
      database::operations::CheckDatabaseIntegrityOperation,
      database::operations::UpdateFileUrisOperation, database::operations::UpdateFileUriOperation,
      database::operations::UpdateTaggerOperation, database::operations::RemovePluginsOperation,
      database::operations::RemoveImageRegionsOperation,
      database::operations::CheckHasDescriptorsOperation,
      database::operations::CheckHasImagesOperation,
      database::operations::GetImagesWithSpecialStatusOperation,
      database::operations::GetImagesForBitcodeRepairOperation,
      database::operations::RepairBitcodeOperation,
      database::operations::UpdateOperationImagesAnnotationsDetachments,
      database::operations::UpdateOperationImagesAnnotationsAttachments,
      database::operations::UpdateOperationPluginsVersions,
      database::operations::UpdateOperationRegionRelationsForeignKey,
      database::operations::UpdateOperationAnnotationRelationsPluginIdIndex,
      database::operations::UpdateOperationImagesAnnotationsAttachmentsRegionIdIndex,
      database::operations::UpdateOperationAnnotationRelationsAnnotationIdIndex,
      database::operations::UpdateOperationImagesTableRemoveHashKeys,
      database::operations::UpdateOperationRemoveForeignKeysAttachments,
      database::operations::UpdateOperationRemoveForeignKeysDetachments,
      database::operations::UpdateOperationCreateTableTessivInfo,
      database::operations::UpdateOperationAddColumnImagesCountToTableAnnotations,
      database::operations::UpdateOperationAddRegionRelationsCoveringIndex,
      database::operations::UpdateOperationAddColumnAnalysisStatusToTableImages,
      database::operations::UpdateOperationRemoveInferenceEngineFromTableTessivInfo,
      database::operations::UpdateOperationCorrectAnnotationConfidences,
      database::operations::UpdateOperationAddImagesAnnotationsAttachmentsIndex,
      database::operations::UpdateOperationFixImageAnalysisStatus,
      database::operations::UpdateOperationAddImagesAnnotationsAttachmentsAnnotationIdIndex,
      database::operations::UpdateOperationFixImagesPluginsRelationPreserveAnnotations,
      database::operations::UpdateOperationRepairImagesCountInAnnotations,
      database::operations::UpdateOperationInitializeRepairBitcodes,
      database::operations::UpdateOperationCreateTableDatabaseUserUpdateInfo,
      database::operations::UpdateOperationAddRegionRelationsImageIdIndex,
      database::operations::UpdateOperationRegionsDetachments,
      database::operations::GetFileUriSpellingsOperation,
      database::operations::RespellFileUrisOperation>;
};

}  // namespace qor::tessiv::engine
