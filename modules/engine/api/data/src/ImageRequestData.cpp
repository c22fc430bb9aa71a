/*
 * Defines the constructors of the image request records, each copying its arguments into
 * same-named members. Where a type has several constructors, each fills one way of naming images:
 * file URIs, custom ids or directories. Members a constructor does not list keep their
 * default-constructed values, so a caller chooses which selector is set by choosing the overload.
 */
#include "qor/tessiv/api/data/ImageRequestData.hpp"

namespace qor::tessiv::api {

// Only fileUris is set; customIds stays default-constructed, which is what separates this overload
// from the two-argument one.
RegisterImagesData::RegisterImagesData(std::vector<std::string> const& fileUris)
    : fileUris(fileUris) {}

// Both arguments are copied as given; nothing checks that the keys of customIds appear in
// fileUris.
RegisterImagesData::RegisterImagesData(std::vector<std::string> const& fileUris,
                                       CustomIdsByFileUri const& customIds)
    : fileUris(fileUris), customIds(customIds) {}

UpdateImagesData::UpdateImagesData(std::vector<std::string> const& fileUris) : fileUris(fileUris) {}

UpdateImagesData::UpdateImagesData(std::vector<std::string> const& fileUris,
                                   CustomIdsByFileUri const& customIds)
    : fileUris(fileUris), customIds(customIds) {}

CompleteImagesData::CompleteImagesData(std::vector<std::string> const& fileUris)
    : fileUris(fileUris) {}

CompleteImagesData::CompleteImagesData(std::vector<std::string> const& fileUris,
                                       CustomIdsByFileUri const& customIds)
    : fileUris(fileUris), customIds(customIds) {}

// The three overloads each set exactly one of fileUris, customIds and directoriesToDeregister,
// leaving the other two default-constructed.
DeregisterImagesData::DeregisterImagesData(std::vector<std::string> const& fileUris)
    : fileUris(fileUris) {}

DeregisterImagesData::DeregisterImagesData(std::vector<unsigned long long> const& customIds)
    : customIds(customIds) {}

DeregisterImagesData::DeregisterImagesData(Directories const& directoriesToDeregister)
    : directoriesToDeregister(directoriesToDeregister) {}

GetFileUrisByIdsData::GetFileUrisByIdsData(std::vector<unsigned long long> const& ids,
                                           bool useCustomIds)
    : ids(ids), useCustomIds(useCustomIds) {}

GetIdsByFileUrisData::GetIdsByFileUrisData(std::vector<std::string> const& fileUris,
                                           bool useCustomIds)
    : fileUris(fileUris), useCustomIds(useCustomIds) {}

GetImagesInDirectoryData::GetImagesInDirectoryData(std::string const& directory, bool isRecursive)
    : directory(directory), isRecursive(isRecursive) {}

// As with DeregisterImagesData, one overload fills fileUris and the other fills customIds, never
// both.
GetThumbnailsData::GetThumbnailsData(std::vector<std::string> const& fileUris)
    : fileUris(fileUris) {}

GetThumbnailsData::GetThumbnailsData(std::vector<unsigned long long> const& customIds)
    : customIds(customIds) {}

UpdateFileUrisData::UpdateFileUrisData(std::string const& sourceDirectory,
                                       std::string const& targetDirectory, bool isRecursive,
                                       std::vector<std::string> const& fileUris)
    : sourceDirectory(sourceDirectory),
      targetDirectory(targetDirectory),
      isRecursive(isRecursive),
      fileUris(fileUris) {}

UpdateFileUriData::UpdateFileUriData(std::string const& fileUri, std::string const& targetFileUri)
    : fileUri(fileUri), targetFileUri(targetFileUri) {}

UpdateFileUriData::UpdateFileUriData(unsigned long long const& customId,
                                     std::string const& targetFileUri)
    : customId(customId), targetFileUri(targetFileUri) {}

// errorCode alone is NONE both here and for GetErrorImagesData(ImageErrors::NONE); hasErrorCode is
// what tells a request built without a code from one built explicitly with NONE.
GetErrorImagesData::GetErrorImagesData() : errorCode(ImageErrors::NONE), hasErrorCode(false) {}

GetErrorImagesData::GetErrorImagesData(ImageErrors errorCode)
    : errorCode(errorCode), hasErrorCode(true) {}

GetImagesWithSpecialStatusData::GetImagesWithSpecialStatusData(
    ImagesSpecialStatus specialStatus, std::vector<unsigned long long> const& restrictionCustomIds)
    : specialStatus(specialStatus), restrictionCustomIds(restrictionCustomIds) {}

}  // namespace qor::tessiv::api
