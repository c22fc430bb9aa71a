#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The plug-ins (name and version) related to photos; both lists empty: of
// every photo and plug-in.
class GetImagesPluginsOperation : public DatabaseOperation {
 public:
  GetImagesPluginsOperation() : GetImagesPluginsOperation({}, {}) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetImagesPluginsOperation,
    (in, std::vector<RegisteredImage>, registeredImages)
    (in, std::vector<std::string>,     pluginTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
