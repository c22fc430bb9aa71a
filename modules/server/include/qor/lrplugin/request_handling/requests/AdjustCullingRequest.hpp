#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"
#include "qor/lrplugin/request_handling/utility/Localization.hpp"

namespace qor::lrplugin::request_handling {

// Forms the clusters of a stored project again.
class AdjustCullingRequest : public TypedRequest<AdjustCullingRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, AdjustCullingRequest,
    (set, std::string,                     projectName,        setProjectName)
    // of generated cluster names
    (set, utility::localization::Language, language,           setLanguage)
    // of the annotation names of content clusters
    (set, utility::localization::Language, annotationLanguage, setAnnotationLanguage)
    (set, std::vector<int>,                photoIds,           setPhotoIds)
    // capture times, parallel to photoIds
    (set, std::vector<std::uint32_t>,      timestamps,         setTimestamps)
    (set, model::CullingConfiguration,     configuration,      setConfiguration))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
