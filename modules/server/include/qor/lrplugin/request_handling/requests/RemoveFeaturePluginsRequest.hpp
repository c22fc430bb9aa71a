#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Removes the stored results of plug-ins.
class RemoveFeaturePluginsRequest : public TypedRequest<RemoveFeaturePluginsRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, RemoveFeaturePluginsRequest,
    // feature-extractor plug-in names
    (set, std::vector<std::string>, featureTypes,       setFeatureTypes)
    // hash-mapper plug-in names
    (set, std::vector<std::string>, bitcodeMapperTypes, setBitcodeMapperTypes))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
