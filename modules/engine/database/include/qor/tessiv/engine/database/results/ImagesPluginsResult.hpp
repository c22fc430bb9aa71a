#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// The plug-ins (name and (major, minor) version) that analysed photos, keyed by
// file URI and by image id, with the photos' custom ids.
class ImagesPluginsResult : public DatabaseOperationResult {
 public:
  using PluginEntry = std::pair<std::string, std::pair<int, int>>;
  using PluginEntries = std::deque<PluginEntry>;

  DEFINE_VISITABLE()

  // Appends (pluginName, version) to the entries of the image id and to those
  // of the file URI, keeping call order; nothing is merged, so a plug-in named
  // twice appears twice. A custom id other than 0 is recorded unless the file
  // URI has one already; 0 is never recorded.
  void addImagePlugin(unsigned long long const& imageId, std::string const& fileUri,
                      unsigned long long const& customId, std::string const& pluginName,
                      std::pair<int, int> const& version);

  std::map<std::string, PluginEntries> const& imagesPlugins() const { return imagesPlugins_; }
  std::map<unsigned long long, PluginEntries> const& imagesPluginsByImageId() const {
    return imagesPluginsByImageId_;
  }
  std::map<std::string, unsigned long long> const& customIds() const { return customIds_; }

 private:
  std::map<std::string, PluginEntries> imagesPlugins_;
  std::map<unsigned long long, PluginEntries> imagesPluginsByImageId_;
  std::map<std::string, unsigned long long> customIds_;
};

}  // namespace qor::tessiv::engine::database::operations
