#pragma once

// The rejection rules on one photo's stored tags, apart from the engine call
// that reads them.

#include <string>
#include <tuple>
#include <vector>

#include "qor/lrplugin/model/CullingConfiguration.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper {

// (annotation name, second text, confidence)
using StoredTags = std::vector<std::tuple<std::string, std::string, float>>;

// Whether a rule switched on in `rejections` holds for the tags: "sharpness"
// below 0.02, "all_eyes_closed" at or above 0, "overexposed" at or above 0.1
// or "underexposed" at or above 0.25. Only the first tag of a name counts; a
// missing tag never rejects.
bool isRejected(StoredTags const& tags, model::CullingConfigurationRejections const& rejections);

}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper
