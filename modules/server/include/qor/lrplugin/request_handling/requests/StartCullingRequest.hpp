#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"
#include "qor/lrplugin/request_handling/utility/Localization.hpp"

namespace qor::lrplugin::request_handling {

// Forms and stores a new culling project.
class StartCullingRequest : public TypedRequest<StartCullingRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, StartCullingRequest,
    (set, std::uint32_t,                   projectId,           setProjectId,           0)
    (set, std::string,                     projectName,         setProjectName)
    // of generated cluster names
    (set, utility::localization::Language, language,            setLanguage)
    // of the annotation names of content clusters
    (set, utility::localization::Language, annotationLanguage,  setAnnotationLanguage)
    (set, std::vector<int>,                photoIds,            setPhotoIds)
    // capture times in seconds since 1970 UTC, parallel to photoIds
    (set, std::vector<std::uint32_t>,      timestamps,          setTimestamps)
    (set, std::vector<int>,                preRejectedPhotoIds, setPreRejectedPhotoIds)
    (set, std::vector<int>,                preSelectedPhotoIds, setPreSelectedPhotoIds)
    (set, model::CullingConfiguration,     configuration,       setConfiguration))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
