// Replies that carry annotations, regions, descriptors, file URIs, ids,
// statuses and database facts.

#include <utility>

#include "qor/tessiv/engine/messages/replies/AnnotationListReply.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsByCustomIdsReply.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsReply.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsWithConfidencesReply.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskIdReply.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/CountReply.hpp"
#include "qor/tessiv/engine/messages/replies/DatabaseIntegrityReply.hpp"
#include "qor/tessiv/engine/messages/replies/DescriptorsReply.hpp"
#include "qor/tessiv/engine/messages/replies/ErrorImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/FileUrisByIdsReply.hpp"
#include "qor/tessiv/engine/messages/replies/IdReply.hpp"
#include "qor/tessiv/engine/messages/replies/IdsByFileUrisReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesInDirectoryReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesRegistrationStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/PluginVersionsReply.hpp"
#include "qor/tessiv/engine/messages/replies/RawRegionsReply.hpp"
#include "qor/tessiv/engine/messages/replies/RecommendedTagsReply.hpp"
#include "qor/tessiv/engine/messages/replies/RegionsIdsReply.hpp"
#include "qor/tessiv/engine/messages/replies/RegionsReply.hpp"
#include "qor/tessiv/engine/messages/replies/RegisteredImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/TessivInfoReply.hpp"
#include "qor/tessiv/engine/messages/replies/UnregisteredRegionsReply.hpp"
#include "qor/tessiv/engine/messages/replies/UpdateImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/UpdateStepsReply.hpp"
#include "qor/tessiv/engine/messages/replies/UpdatedRegionsReply.hpp"

namespace qor::tessiv::engine::messages {

AnnotationsReply::AnnotationsReply(
    std::vector<RegisteredAnnotatedImage>&& registeredAnnotatedImages)
    : AnnotatedImageListMessage(std::move(registeredAnnotatedImages)) {}
AnnotationsReply::~AnnotationsReply() = default;

AnnotationsByCustomIdsReply::AnnotationsByCustomIdsReply(
    AnnotationsByCustomIds&& annotationsByCustomIds)
    : annotationsByCustomIds_(std::move(annotationsByCustomIds)) {}
AnnotationsByCustomIdsReply::~AnnotationsByCustomIdsReply() = default;

AnnotationListReply::AnnotationListReply(AnnotationStatistics&& annotationStatistics)
    : annotationStatistics_(std::move(annotationStatistics)) {}
AnnotationListReply::~AnnotationListReply() = default;

AnnotationsWithConfidencesReply::AnnotationsWithConfidencesReply(
    AnnotatedImages&& registeredAnnotatedImagesWithTaggerAndConfidence)
    : registeredAnnotatedImagesWithTaggerAndConfidence_(
          std::move(registeredAnnotatedImagesWithTaggerAndConfidence)) {}
AnnotationsWithConfidencesReply::~AnnotationsWithConfidencesReply() = default;

TessivInfoReply::TessivInfoReply(unsigned long long const& imageCount,
                                 AnnotationStatistics const& annotationStatistics)
    : imageCount_(imageCount), annotationStatistics_(annotationStatistics) {}
TessivInfoReply::~TessivInfoReply() = default;

RecommendedTagsReply::RecommendedTagsReply() = default;
RecommendedTagsReply::~RecommendedTagsReply() = default;

void RecommendedTagsReply::addRecommendedTags(ImageTaggingResultAssignment&& recommendedTags) {
  recommendedTags_.push_back(std::move(recommendedTags));
}

RegionsReply::RegionsReply(Regions&& regions) : regions_(std::move(regions)) {}
RegionsReply::~RegionsReply() = default;

RegionsIdsReply::RegionsIdsReply(Regions&& regions) : regions_(std::move(regions)) {}
RegionsIdsReply::~RegionsIdsReply() = default;

RawRegionsReply::RawRegionsReply(Regions&& regions) : regions_(std::move(regions)) {}
RawRegionsReply::~RawRegionsReply() = default;

UpdatedRegionsReply::UpdatedRegionsReply(UpdatedRegions&& updatedRegions)
    : updatedRegions_(std::move(updatedRegions)) {}
UpdatedRegionsReply::~UpdatedRegionsReply() = default;

UnregisteredRegionsReply::UnregisteredRegionsReply(UnregisteredRegions&& unregisteredRegions)
    : unregisteredRegions_(std::move(unregisteredRegions)) {}
UnregisteredRegionsReply::~UnregisteredRegionsReply() = default;

DescriptorsReply::DescriptorsReply() = default;
DescriptorsReply::~DescriptorsReply() = default;

void DescriptorsReply::addRegisteredImageExtractorResultAssignment(
    RegisteredImageAssignment&& assignment) {
  registeredImageExtractorResultAssignments_.push_back(std::move(assignment));
}

void DescriptorsReply::addUnregisteredImageExtractorResultAssignment(
    UnregisteredImageAssignment&& assignment) {
  unregisteredImageExtractorResultAssignments_.push_back(std::move(assignment));
}

ErrorImagesReply::ErrorImagesReply(std::deque<ErrorImage> const& errorImages)
    : errorImages_(errorImages) {}
ErrorImagesReply::~ErrorImagesReply() = default;

StatusReply::StatusReply(error_handling::StatusCodes const& statusCode,
                         std::string const& description)
    : statusCode_(statusCode), description_(description) {}
StatusReply::~StatusReply() = default;

ImagesStatusReply::ImagesStatusReply(StatusByFileUri const& imagesStatus,
                                     StatusByCustomId const& imagesStatusCustomId)
    : imagesStatus_(imagesStatus), imagesStatusCustomId_(imagesStatusCustomId) {}
ImagesStatusReply::~ImagesStatusReply() = default;

UpdateImagesReply::UpdateImagesReply(StatusByFileUri const& imagesStatus,
                                     StatusByCustomId const& imagesStatusCustomId,
                                     FaceRegionsByFileUri const& imagesFaceRegionsMap,
                                     FaceRegionsByCustomId const& imagesFaceRegionsMapCustomId)
    : imagesStatus_(imagesStatus),
      imagesStatusCustomId_(imagesStatusCustomId),
      imagesFaceRegionsMap_(imagesFaceRegionsMap),
      imagesFaceRegionsMapCustomId_(imagesFaceRegionsMapCustomId) {}
UpdateImagesReply::~UpdateImagesReply() = default;

FileUrisByIdsReply::FileUrisByIdsReply(FileUris const& fileUris) : fileUris_(fileUris) {}
FileUrisByIdsReply::~FileUrisByIdsReply() = default;

IdsByFileUrisReply::IdsByFileUrisReply(Ids const& ids) : ids_(ids) {}
IdsByFileUrisReply::~IdsByFileUrisReply() = default;

ImagesInDirectoryReply::ImagesInDirectoryReply(
    std::vector<std::string> const& registeredImageFileUris)
    : registeredImageFileUris_(registeredImageFileUris) {}
ImagesInDirectoryReply::~ImagesInDirectoryReply() = default;

RegisteredImagesReply::RegisteredImagesReply(std::vector<std::string>&& registeredImageFileUris,
                                             CustomIds&& customIds)
    : registeredImageFileUris_(std::move(registeredImageFileUris)),
      customIds_(std::move(customIds)) {}
RegisteredImagesReply::~RegisteredImagesReply() = default;

ImagesRegistrationStatusReply::ImagesRegistrationStatusReply(
    AnalysisStatusByFileUri const& imagesAnalysisStatus, CustomIds const& customIds)
    : imagesAnalysisStatus_(imagesAnalysisStatus), customIds_(customIds) {}
ImagesRegistrationStatusReply::~ImagesRegistrationStatusReply() = default;

DatabaseIntegrityReply::DatabaseIntegrityReply(bool hasIntactIntegrity)
    : hasIntactIntegrity_(hasIntactIntegrity) {}
DatabaseIntegrityReply::~DatabaseIntegrityReply() = default;

UpdateStepsReply::UpdateStepsReply(std::vector<std::string> const& updateSteps)
    : updateSteps_(updateSteps) {}
UpdateStepsReply::~UpdateStepsReply() = default;

PluginVersionsReply::PluginVersionsReply(PluginVersions const& pluginVersions)
    : pluginVersions_(pluginVersions) {}
PluginVersionsReply::~PluginVersionsReply() = default;

CountReply::CountReply(unsigned long long count) : count_(count) {}
CountReply::~CountReply() = default;

IdReply::IdReply(unsigned long long const& id) : id_(id) {}
IdReply::~IdReply() = default;

AsyncTaskIdReply::AsyncTaskIdReply(unsigned long long const& taskId) : taskId_(taskId) {}
AsyncTaskIdReply::~AsyncTaskIdReply() = default;

AsyncTaskStatusReply::AsyncTaskStatusReply(AsyncTaskStatus const& status, Progress const& progress)
    : status_(status), progress_(progress) {}
AsyncTaskStatusReply::~AsyncTaskStatusReply() = default;

}  // namespace qor::tessiv::engine::messages
