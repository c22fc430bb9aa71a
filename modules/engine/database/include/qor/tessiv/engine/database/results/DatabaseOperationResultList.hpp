/*
 * Hands the result family to the visitation machinery in Visitable.hpp: forward declarations name
 * each class, and a FamilyClasses specialization for the root gathers them into one TypeList. Only
 * declarations are needed, so this header includes no result header; DatabaseOperationResult.hpp
 * includes this one and every result header includes DatabaseOperationResult.hpp, so including
 * result headers here would form a cycle.
 */
#pragma once

// The database result family in table order: the root first, then every result
// class. A new result class is forward-declared here and appended to the list;
// its DEFINE_VISITABLE() does not compile until it is, and the query result
// parser binds its dispatch table over exactly this list.

#include "qor/tessiv/engine/Visitable.hpp"

namespace qor::tessiv::engine::database::operations {

// The root comes first in the TypeList as well; these declarations only make the names usable
// there.
class DatabaseOperationResult;
class AnnotationsResult;
class AnnotationsByCustomIdsResult;
class AnnotationsWithConfidencesResult;
class AnnotationImageRelationsResult;
class BitcodeResult;
class BitcodesResult;
class CountResult;
class DescriptorResult;
class DescriptorsResult;
class DescriptorTableResult;
class TessivVersionInfosResult;
class DatabaseUpdateInfosResult;
class FileUrisResult;
class IdsResult;
class FileUriIdsResult;
class ImageIdsResult;
class RegionResult;
class RegionsResult;
class RegionsIdsResult;
class RawRegionsResult;
class RegionInfosResult;
class RetrievalResult;
class RegionRetrievalResult;
class ErrorImagesResult;
class StatusResult;
class ThumbnailsResult;
class ImageDataResult;
class FileUrisByIdsResult;
class IdsByFileUrisResult;
class ImagesInDirectoryResult;
class ImagesAnalysisStatusResult;
class ImagesPluginsResult;
class DatabaseIntegrityResult;
class ExistenceResult;
class NamedCountResult;
class StringListResult;
class RegionsDetachmentsResult;
class KnownAnnotationsResult;
// Last entry; the TypeList below ends with the same class.
class FileUriSpellingsResult;

}  // namespace qor::tessiv::engine::database::operations

namespace qor::tessiv::engine {

// Specializes the template for the root, so FamilyClasses<DatabaseOperationResult>::type holds 40
// members, root included, in the order declared above. The VectorDatabaseOperationResult and
// DequeDatabaseOperationResult templates are not members; only the concrete classes deriving from
// them are. Dropping or reordering an entry changes the list the parser's dispatch table is built
// over.
template <>
struct FamilyClasses<database::operations::DatabaseOperationResult> {
  using type = TypeList<
      database::operations::DatabaseOperationResult, database::operations::AnnotationsResult,
      database::operations::AnnotationsByCustomIdsResult,
      database::operations::AnnotationsWithConfidencesResult,
      database::operations::AnnotationImageRelationsResult, database::operations::BitcodeResult,
      database::operations::BitcodesResult, database::operations::CountResult,
      database::operations::DescriptorResult, database::operations::DescriptorsResult,
      database::operations::DescriptorTableResult, database::operations::TessivVersionInfosResult,
      database::operations::DatabaseUpdateInfosResult, database::operations::FileUrisResult,
      database::operations::IdsResult, database::operations::FileUriIdsResult,
      database::operations::ImageIdsResult, database::operations::RegionResult,
      database::operations::RegionsResult, database::operations::RegionsIdsResult,
      database::operations::RawRegionsResult, database::operations::RegionInfosResult,
      database::operations::RetrievalResult, database::operations::RegionRetrievalResult,
      database::operations::ErrorImagesResult, database::operations::StatusResult,
      database::operations::ThumbnailsResult, database::operations::ImageDataResult,
      database::operations::FileUrisByIdsResult, database::operations::IdsByFileUrisResult,
      database::operations::ImagesInDirectoryResult,
      database::operations::ImagesAnalysisStatusResult, database::operations::ImagesPluginsResult,
      database::operations::DatabaseIntegrityResult, database::operations::ExistenceResult,
      database::operations::NamedCountResult, database::operations::StringListResult,
      database::operations::RegionsDetachmentsResult, database::operations::KnownAnnotationsResult,
      database::operations::FileUriSpellingsResult>;
};

}  // namespace qor::tessiv::engine
