#pragma once

#include <cstdint>
#include <string>

#include "qor/independent/PlainData.hpp"

namespace qor::lrplugin::model {

// One stored culling project.
class CullingProjectInfo {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingProjectInfo,
    (in, std::uint32_t, projectId)
    (in, std::string,   projectName))
  // clang-format on
  bool operator==(CullingProjectInfo const&) const = default;
};

}  // namespace qor::lrplugin::model
