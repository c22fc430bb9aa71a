/*
 * Collects (plugin name, version) pairs per photo, appending each pair both under the image id and
 * under the file URI so either key finds it. Repeated rows add further pairs rather than replacing
 * earlier ones, and a zero custom id is not recorded.
 */
#include "qor/tessiv/engine/database/results/ImagesPluginsResult.hpp"

namespace qor::tessiv::engine::database::operations {

void ImagesPluginsResult::addImagePlugin(unsigned long long const& imageId,
                                         std::string const& fileUri,
                                         unsigned long long const& customId,
                                         std::string const& pluginName,
                                         std::pair<int, int> const& version) {
  imagesPluginsByImageId_[imageId].emplace_back(pluginName, version);
  imagesPlugins_[fileUri].emplace_back(pluginName, version);
  if (customId != 0) customIds_.emplace(fileUri, customId);
}

}  // namespace qor::tessiv::engine::database::operations
