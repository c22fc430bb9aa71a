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

// Hands the annotated photos to the AnnotatedImageListMessage base with std::move; the caller must
// not rely on the contents of its vector afterwards.
AnnotationsReply::AnnotationsReply(
    std::vector<RegisteredAnnotatedImage>&& registeredAnnotatedImages)
    : AnnotatedImageListMessage(std::move(registeredAnnotatedImages)) {}
// Each reply header in the includes above declares an overriding destructor, and it gets its
// defaulted definition on one of these lines. A defaulted body destroys only members and bases and
// has no other effect. A new reply class that declares ~X() override needs both its header
// included here and a line like these, or linking fails.
AnnotationsReply::~AnnotationsReply() = default;
AnnotationsByCustomIdsReply::~AnnotationsByCustomIdsReply() = default;
AnnotationListReply::~AnnotationListReply() = default;
AnnotationsWithConfidencesReply::~AnnotationsWithConfidencesReply() = default;
TessivInfoReply::~TessivInfoReply() = default;
RecommendedTagsReply::~RecommendedTagsReply() = default;
RegionsReply::~RegionsReply() = default;
RegionsIdsReply::~RegionsIdsReply() = default;
RawRegionsReply::~RawRegionsReply() = default;
UpdatedRegionsReply::~UpdatedRegionsReply() = default;
UnregisteredRegionsReply::~UnregisteredRegionsReply() = default;
DescriptorsReply::~DescriptorsReply() = default;
ErrorImagesReply::~ErrorImagesReply() = default;
// These definitions are independent of one another, so their order is free; removing one leaves
// that reply's destructor undefined.
StatusReply::~StatusReply() = default;
ImagesStatusReply::~ImagesStatusReply() = default;
UpdateImagesReply::~UpdateImagesReply() = default;
FileUrisByIdsReply::~FileUrisByIdsReply() = default;
IdsByFileUrisReply::~IdsByFileUrisReply() = default;
ImagesInDirectoryReply::~ImagesInDirectoryReply() = default;
RegisteredImagesReply::~RegisteredImagesReply() = default;
ImagesRegistrationStatusReply::~ImagesRegistrationStatusReply() = default;
DatabaseIntegrityReply::~DatabaseIntegrityReply() = default;
UpdateStepsReply::~UpdateStepsReply() = default;
PluginVersionsReply::~PluginVersionsReply() = default;
CountReply::~CountReply() = default;
IdReply::~IdReply() = default;
// The two async task replies follow the same pattern; nothing here links them to the task that
// produced them.
AsyncTaskIdReply::~AsyncTaskIdReply() = default;
AsyncTaskStatusReply::~AsyncTaskStatusReply() = default;

}  // namespace qor::tessiv::engine::messages
