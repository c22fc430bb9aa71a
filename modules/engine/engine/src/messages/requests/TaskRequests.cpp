// Requests of the duplicate search, the filtering of duplicates by file
// hashes, clustering, automatic culling and sorting, asynchronous tasks, the
// bitcode repair and plug-in maintenance.

#include <utility>

#include "qor/tessiv/engine/messages/requests/CancelAsyncTaskRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FilterDuplicateImagesByFileHashesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FindDuplicateImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetNumberOfImagesRequiringBitcodeRepairRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageClusteringRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageSortingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/PerformAutoCullingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemovePluginsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateTaggerRequest.hpp"

namespace qor::tessiv::engine::messages {

// Member-wise: the settings are copied, and the inputs, held through shared
// pointers, are shared with the source.
FindDuplicateImagesRequest::FindDuplicateImagesRequest(FindDuplicateImagesRequest const& other) =
    default;
// The destructor is defaulted here so its definition stays in this one source file.
FindDuplicateImagesRequest::~FindDuplicateImagesRequest() = default;

// This is a member-wise copy, like the copy constructor of FindDuplicateImagesRequest above. Each
// member is copied with its own copy semantics.
FilterDuplicateImagesByFileHashesRequest::FilterDuplicateImagesByFileHashesRequest(
    FilterDuplicateImagesByFileHashesRequest const&) = default;
FilterDuplicateImagesByFileHashesRequest::~FilterDuplicateImagesByFileHashesRequest() = default;

// All five clustering constructors funnel into one full constructor and fill its gaps with {}.
// This one passes an empty photo list, no timestamps and neither kind of user-defined assignment.
ImageClusteringRequest::ImageClusteringRequest(std::string const& segmenterType,
                                               std::string const& featureType, bool getCustomId,
                                               float userDefinedThreshold,
                                               unsigned int numIterations, bool removeDuplicates)
    : ImageClusteringRequest({}, segmenterType, featureType, getCustomId, {}, {}, {},
                             userDefinedThreshold, numIterations, removeDuplicates) {}
// This adds the photos to cluster; timestamps and user-defined assignments stay empty.
ImageClusteringRequest::ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                                               std::string const& segmenterType,
                                               std::string const& featureType, bool getCustomId,
                                               float userDefinedThreshold,
                                               unsigned int numIterations, bool removeDuplicates)
    : ImageClusteringRequest(registeredImages, segmenterType, featureType, getCustomId, {}, {}, {},
                             userDefinedThreshold, numIterations, removeDuplicates) {}
// Timestamps are passed through, while both assignment maps are left empty.
ImageClusteringRequest::ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                                               std::string const& segmenterType,
                                               std::string const& featureType, bool getCustomId,
                                               Timestamps const& timestamps,
                                               float userDefinedThreshold,
                                               unsigned int numIterations, bool removeDuplicates)
    : ImageClusteringRequest(registeredImages, segmenterType, featureType, getCustomId, timestamps,
                             {}, {}, userDefinedThreshold, numIterations, removeDuplicates) {}
// User-defined assignments are keyed by file URI here, and the custom-id map is passed empty. No
// constructor fills both maps.
ImageClusteringRequest::ImageClusteringRequest(
    std::vector<RegisteredImage> const& registeredImages, std::string const& segmenterType,
    std::string const& featureType, bool getCustomId, Timestamps const& timestamps,
    AssignmentsByFileUri const& userDefinedClusterAssignmentsFileUri, float userDefinedThreshold,
    unsigned int numIterations, bool removeDuplicates)
    : ImageClusteringRequest(registeredImages, segmenterType, featureType, getCustomId, timestamps,
                             userDefinedClusterAssignmentsFileUri, {}, userDefinedThreshold,
                             numIterations, removeDuplicates) {}
// This mirrors the file-URI form: assignments are keyed by custom id, and the file-URI map is
// passed empty.
ImageClusteringRequest::ImageClusteringRequest(
    std::vector<RegisteredImage> const& registeredImages, std::string const& segmenterType,
    std::string const& featureType, bool getCustomId, Timestamps const& timestamps,
    AssignmentsByCustomId const& userDefinedClusterAssignmentsCustomId, float userDefinedThreshold,
    unsigned int numIterations, bool removeDuplicates)
    : ImageClusteringRequest(registeredImages, segmenterType, featureType, getCustomId, timestamps,
                             {}, userDefinedClusterAssignmentsCustomId, userDefinedThreshold,
                             numIterations, removeDuplicates) {}
ImageClusteringRequest::~ImageClusteringRequest() = default;
PerformAutoCullingRequest::~PerformAutoCullingRequest() = default;

// The flag records that a count was given. Without it, a count of 0 could not be told apart from
// no count at all. This setter never clears hasPercentageOfImagesPerScene_, so both settings can
// end up marked as set.
void PerformAutoCullingRequest::setNumImagesPerScene(
    unsigned long const& numImagesPerScene) noexcept {
  numImagesPerScene_ = numImagesPerScene;
  hasNumImagesPerScene_ = true;
}

// Like setNumImagesPerScene, this sets the value and its flag together and leaves the other
// setting untouched. Both are plain assignments, which fits the noexcept.
void PerformAutoCullingRequest::setPercentageOfImagesPerScene(
    float const& percentageOfImagesPerScene) noexcept {
  percentageOfImagesPerScene_ = percentageOfImagesPerScene;
  hasPercentageOfImagesPerScene_ = true;
}

ImageSortingRequest::~ImageSortingRequest() = default;
GetAsyncTaskStatusRequest::~GetAsyncTaskStatusRequest() = default;
CancelAsyncTaskRequest::~CancelAsyncTaskRequest() = default;
GetAsyncTaskResultRequest::~GetAsyncTaskResultRequest() = default;

// This is a member-wise copy of every member of the request.
RepairBitcodesRequest::RepairBitcodesRequest(RepairBitcodesRequest const&) = default;
RepairBitcodesRequest::~RepairBitcodesRequest() = default;
RemovePluginsRequest::~RemovePluginsRequest() = default;
UpdateTaggerRequest::~UpdateTaggerRequest() = default;

// The destructor is defined here, like the other request destructors in this file.
GetNumberOfImagesRequiringBitcodeRepairRequest::~GetNumberOfImagesRequiringBitcodeRepairRequest() =
    default;

}  // namespace qor::tessiv::engine::messages
