#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The plug-ins (name and version) related to photos; both lists empty: of
// every photo and plug-in.
class GetImagesPluginsOperation : public DatabaseOperation {
 public:
  GetImagesPluginsOperation() = default;
  GetImagesPluginsOperation(std::vector<RegisteredImage> const& registeredImages,
                            std::vector<std::string> const& pluginTypes)
      : registeredImages_(registeredImages), pluginTypes_(pluginTypes) {}

  DEFINE_VISITABLE()

  std::vector<RegisteredImage> const& registeredImages() const { return registeredImages_; }
  std::vector<std::string> const& pluginTypes() const { return pluginTypes_; }

 private:
  std::vector<RegisteredImage> registeredImages_;
  std::vector<std::string> pluginTypes_;
};

}  // namespace qor::tessiv::engine::database::operations
